/*
 * Implements the C entry points of the client library against process-wide fake state. Each entry
 * point formats its name and arguments as text, records it, and then returns a result field from
 * the shared Library or asks one of its optional hooks. Tests set those fields after reset and
 * read the record back through calls, callsOf and unrecordedCalls. Recording also asks the
 * scripted console which library call the calling thread has noted as in progress, and keeps
 * separately every call whose name did not match. The during hook runs after the record is made,
 * outside the lock.
 */
#include "fake_client.h"

#include "../client/vexa_client.h"
#include "scripted_console.h"

#include <cstring>
#include <mutex>

namespace {

// Guards the record lists and the reset of g_library.
std::mutex g_lock;
fake::Library g_library;
std::vector<std::string> g_calls;
std::vector<std::string> g_unrecorded;

void record(const std::string &call) {
    std::function<void(const std::string &)> during;
    // libraryCall gives the name noted for the calling thread, or null when none is noted.
    const char *inProgress = scripted::libraryCall();
    {
        std::lock_guard<std::mutex> hold(g_lock);
        g_calls.push_back(call);
        // Compares the text before '(' with the noted name as a whole: for "s_updState(1)" that
        // text is "s_updState", so a noted name that is only a prefix does not match.
        if (inProgress == nullptr || call.compare(0, call.find('('), inProgress) != 0)
            g_unrecorded.push_back(call);
        // The hook is copied under the lock and called after it is released, so a hook that reads
        // fake::calls() does not deadlock on this non-recursive mutex.
        during = g_library.during;
    }
    if (during) during(call);
}

std::string quoted(const char *text) {
    // A null pointer is written as a bare null, so it stays distinct from an empty string, which
    // shows as "".
    return text == nullptr ? std::string("null") : "\"" + std::string(text) + "\"";
}

} // namespace

namespace fake {

Library &reset() {
    std::lock_guard<std::mutex> hold(g_lock);
    // Replacing the whole Library clears the hooks as well as the results.
    g_library = Library();
    g_calls.clear();
    g_unrecorded.clear();
    return g_library;
}

Library &library() { return g_library; }

std::vector<std::string> calls() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_calls;
}

std::vector<std::string> unrecordedCalls() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_unrecorded;
}

std::vector<std::string> callsOf(const std::string &function) {
    std::vector<std::string> matching;
    for (const std::string &call : calls())
        if (call.compare(0, function.size() + 1, function + "(") == 0) matching.push_back(call);
    return matching;
}

} // namespace fake

extern "C" {

const char *e_getDLLversion(void) {
    record("e_getDLLversion()");
    return g_library.version;
}

int e_connectClient(const char *host, const char *port, void *area152, void *area8) {
    record("e_connectClient(" + quoted(host) + ", " + quoted(port) + ")");
    // The areas must be writable whole.
    memset(area152, 0xEE, 152);
    memset(area8, 0xEE, 8);
    return g_library.connectResult;
}

int e_writeDongleUserFlash(const char *path) {
    record("e_writeDongleUserFlash(" + quoted(path) + ")");
    return g_library.writeResult;
}

int e_resetDongle(int mode) {
    record("e_resetDongle(" + std::to_string(mode) + ")");
    return g_library.resetResult;
}

int e_shutdownClient(void) {
    record("e_shutdownClient()");
    return g_library.shutdownResult;
}

int s_updInterface(const char *mac, const char *ip, const char *firmwarePath) {
    record("s_updInterface(" + quoted(mac) + ", " + quoted(ip) + ", " + quoted(firmwarePath) + ")");
    // When the update hook is set, its result replaces updateResult.
    return g_library.update ? g_library.update(mac, ip, firmwarePath) : g_library.updateResult;
}

int s_updState(int request) {
    record("s_updState(" + std::to_string(request) + ")");
    // With no hook set, this always returns 100.
    return g_library.state ? g_library.state(request) : 100;
}

int s_identify(int mode, unsigned char macs[][6], unsigned char ips[][4], unsigned char netmasks[][4],
               unsigned char gateways[][4], unsigned char dnsServers[][4], char networkNames[][16],
               int ports[], char dhcpFlags[], char serverVersions[][6], char firmwareVersions[][6]) {
    record("s_identify(" + std::to_string(mode) + ")");
    // With no hook set, the caller's arrays are left untouched and 0 is returned.
    if (!g_library.identify) return 0;
    // Wraps the caller's own arrays, so the hook writes straight into them.
    fake::IdentifyArrays arrays{macs,         ips,   netmasks,  gateways,       dnsServers,
                                networkNames, ports, dhcpFlags, serverVersions, firmwareVersions};
    return g_library.identify(arrays);
}

int s_setSNOMAC(const char *currentMac, const char *newMac, const char *serialNumber) {
    record("s_setSNOMAC(" + quoted(currentMac) + ", " + quoted(newMac) + ", " +
           quoted(serialNumber) + ")");
    return g_library.setResult;
}

} // extern "C"
