/*
 * Gives each client library function a namesake in the library namespace with the same signature.
 * Each namesake marks the call by name for the calling thread and forwards every argument and the
 * return value unchanged. The marking sits in a scope guard, so it is cleared whether the call
 * returns normally or an exception leaves it.
 */
#include "library_calls.h"

#include "../client/vexa_client.h"
#include "../platform/crashes.h"

namespace {

// The call in progress from construction to destruction.
struct InLibrary {
    // The name passed is always a string literal, so it lives for the whole program.
    explicit InLibrary(const char *call) { enterLibrary(call); }
    ~InLibrary() { leaveLibrary(); }
    // Copying is deleted so that no second object can call leaveLibrary for the same entry.
    InLibrary(const InLibrary &) = delete;
    InLibrary &operator=(const InLibrary &) = delete;
};

} // namespace

namespace library {

const char *e_getDLLversion(void) {
    InLibrary in("e_getDLLversion");
    // The global-scope qualifier reaches the client header's function; without it the name would
    // resolve to this wrapper, and it would call itself.
    return ::e_getDLLversion();
}

int e_connectClient(const char *host, const char *port, void *area152, void *area8) {
    InLibrary in("e_connectClient");
    return ::e_connectClient(host, port, area152, area8);
}

int e_writeDongleUserFlash(const char *path) {
    InLibrary in("e_writeDongleUserFlash");
    return ::e_writeDongleUserFlash(path);
}

int e_resetDongle(int mode) {
    InLibrary in("e_resetDongle");
    return ::e_resetDongle(mode);
}

int e_shutdownClient(void) {
    InLibrary in("e_shutdownClient");
    return ::e_shutdownClient();
}

int s_updInterface(const char *mac, const char *ip, const char *firmwarePath) {
    InLibrary in("s_updInterface");
    return ::s_updInterface(mac, ip, firmwarePath);
}

int s_updState(int request) {
    InLibrary in("s_updState");
    return ::s_updState(request);
}

// The row widths in these array parameters must match the client header's declaration, or the
// forwarding call will not compile.
int s_identify(int mode, unsigned char macs[][6], unsigned char ips[][4], unsigned char netmasks[][4],
               unsigned char gateways[][4], unsigned char dnsServers[][4], char networkNames[][16],
               int ports[], char dhcpFlags[], char serverVersions[][6], char firmwareVersions[][6]) {
    InLibrary in("s_identify");
    return ::s_identify(mode, macs, ips, netmasks, gateways, dnsServers, networkNames, ports,
                        dhcpFlags, serverVersions, firmwareVersions);
}

int s_setSNOMAC(const char *currentMac, const char *newMac, const char *serialNumber) {
    InLibrary in("s_setSNOMAC");
    return ::s_setSNOMAC(currentMac, newMac, serialNumber);
}

} // namespace library
