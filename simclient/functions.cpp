// The nine client functions over the simulated network. Thread-safe and
// deterministic; they send no traffic.
#include "../client/vexa_client.h"
#include "sim.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

using namespace sim;

namespace {

// Counts state queries (request 0). With stateHangAfter 2, queries one and two are answered and
// the third, seeing 2, hangs.
int g_queries = 0; // progress queries answered, under g_lock

// The checks of an update before its transfer: 0, or the result that
// refuses it.
int refusal(const char *mac, const char *ip, const char *firmwarePath) {
    // The checks run in this order and the first failure decides: a bad MAC gives -1 before a bad
    // IP gives -2, then an empty or unreadable firmware gives -5, and only then an unknown MAC
    // gives -3.
    unsigned char macBytes[6], ipBytes[4];
    if (!parseMac(mac, macBytes)) return -1;
    if (!parseIp(ip, ipBytes)) return -2;
    if (firmwareFileSize(firmwarePath) <= 0) return -5;
    if (findMac(macBytes) < 0) return -3;
    return 0;
}

// The transfer of an update, with its progress: 0 when it ran to its end,
// -4 when an abort request ended it.
int transfer() {
    // Polls every 10 ms, taking g_lock only to read the abort flag and publish progress, so
    // s_updState can answer and abort between rounds.
    auto start = std::chrono::steady_clock::now();
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        double elapsed = std::chrono::duration<double, std::milli>(
                             std::chrono::steady_clock::now() - start).count();
        std::lock_guard<std::mutex> hold(g_lock);
        if (g_abort) return -4;
        if (elapsed >= g_scenario.updateMs) return 0;
        // Progress is capped at 99 while the transfer runs: with updateMs 2000 and 1500 ms elapsed
        // it is 75; 100 appears only as the end value.
        int percent = g_scenario.updateMs > 0 ? (int)(elapsed * 100 / g_scenario.updateMs) : 99;
        g_progress = percent > 99 ? 99 : percent;
    }
}

// The result of an update whose transfer ran to its end, under g_lock. A
// forced result leaves the interface's version as it was, else it goes up
// by one; an interface that the scenario lets vanish leaves the network
// either way.
int completed(const unsigned char *mac, const AddressRule *rule, int forcedTo) {
    // The MAC is looked up again because the transfer ran without the lock; the index is -1 when
    // the MAC was not parsed or is no longer on the network.
    int index = mac != nullptr ? findMac(mac) : -1;
    if (!forced(forcedTo) && index >= 0) bumpVersion(g_net[index].firmwareVersion);
    if (rule != nullptr && rule->vanishAfterUpdate) removeInterface(index);
    return forced(forcedTo) ? forcedTo : 0;
}

} // namespace

extern "C" {

const char *e_getDLLversion(void) {
    ensureLoaded();
    logCall("e_getDLLversion");
    misbehaveIn(F_GETDLLVERSION);
    if (g_scenario.versionNull) return nullptr;
    if (g_scenario.versionNoNul > 0) {
        // Static: it is built once on the first call, from the scenario as it stands then, and
        // later calls return the same pointer.
        static const char *page = versionWithoutNul(g_scenario.version, g_scenario.versionNoNul);
        return page;
    }
    return g_scenario.version;
}

int e_connectClient(const char *host, const char *port, void *area152, void *area8) {
    ensureLoaded();
    logTexts("e_connectClient", host, port, nullptr);
    misbehaveIn(F_CONNECTCLIENT);
    unsigned char hostIp[4];
    // A rule applies only when host parses as an IP address.
    const AddressRule *rule = parseIp(host, hostIp) ? ruleForIp(hostIp) : nullptr;
    misbehaveFor(F_CONNECTCLIENT, rule);
    // The areas are the caller's to hold during the connection; fill them whole.
    if (area152 != nullptr) memset(area152, 0x5A, 152);
    if (area8 != nullptr) memset(area8, 0xA5, 8);
    takes(g_scenario.connectMs);
    // The lambda runs at once and its value passes through logReturn, so every return path below
    // is logged.
    return logReturn("e_connectClient", [&] {
        std::lock_guard<std::mutex> hold(g_lock);
        int forcedTo = forcedResult(F_CONNECTCLIENT, rule, g_scenario.connectResult);
        if (forced(forcedTo)) {
            // A forced 0 counts as a connection to interface 0; any other forced result leaves no
            // connection.
            g_connected = forcedTo == 0 ? 0 : -1;
            return forcedTo;
        }
        // Cleared first, so a failed attempt also drops an earlier connection.
        g_connected = -1;
        if (host == nullptr || port == nullptr) return -1;
        bool hostKnown = false;
        for (int i = 0; i < g_netCount; i++) {
            char ip[16], portText[16];
            const unsigned char *b = g_net[i].ip;
            snprintf(ip, sizeof ip, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
            snprintf(portText, sizeof portText, "%d", g_net[i].port);
            if (strcmp(ip, host) != 0) continue;
            hostKnown = true;
            if (strcmp(portText, port) == 0) {
                g_connected = i;
                return 0;
            }
        }
        return hostKnown ? -2 : -1;
    }());
}

int e_writeDongleUserFlash(const char *path) {
    ensureLoaded();
    logTexts("e_writeDongleUserFlash", path, nullptr, nullptr);
    misbehaveIn(F_WRITEDONGLEUSERFLASH);
    takes(g_scenario.writeMs);
    return logReturn("e_writeDongleUserFlash", [&] {
        bool connected;
        {
            std::lock_guard<std::mutex> hold(g_lock);
            // A forced write result is returned before the connection or the file is checked.
            if (forced(g_scenario.writeResult)) return g_scenario.writeResult;
            connected = g_connected >= 0;
        }
        // The file is checked after g_lock is released; the connection was read under it.
        if (!connected || firmwareFileSize(path) <= 0) return -1;
        return 0;
    }());
}

int e_resetDongle(int mode) {
    ensureLoaded();
    logCall("e_resetDongle", " %d", mode);
    misbehaveIn(F_RESETDONGLE);
    std::lock_guard<std::mutex> hold(g_lock);
    if (forced(g_scenario.resetResult)) return g_scenario.resetResult;
    return g_connected >= 0 ? 0 : -1;
}

int e_shutdownClient(void) {
    ensureLoaded();
    logCall("e_shutdownClient");
    misbehaveIn(F_SHUTDOWNCLIENT);
    std::lock_guard<std::mutex> hold(g_lock);
    // The result reflects the connection before it is cleared; a forced result replaces the return
    // value, but the connection is dropped all the same.
    int result = g_connected >= 0 ? 0 : -1;
    g_connected = -1;
    return forced(g_scenario.shutdownResult) ? g_scenario.shutdownResult : result;
}

int s_updInterface(const char *mac, const char *ip, const char *firmwarePath) {
    ensureLoaded();
    // A null firmware path is logged as an empty string, while a null mac or ip shows as (null).
    logTexts("s_updInterface", mac, ip, firmwarePath ? firmwarePath : "");
    misbehaveIn(F_UPDINTERFACE);
    unsigned char macBytes[6];
    bool macParsed = parseMac(mac, macBytes);
    const AddressRule *rule = macParsed ? ruleForMac(macBytes) : nullptr;
    misbehaveFor(F_UPDINTERFACE, rule);
    return logReturn("s_updInterface", [&] {
        int forcedTo = forcedResult(F_UPDINTERFACE, rule, g_scenario.updateResult);
        {
            std::lock_guard<std::mutex> hold(g_lock);
            // Reset under the lock before any check, so a state query during this call sees the
            // new update from 0 and an abort left over from an earlier update cannot end this one.
            g_abort = false;
            g_progress = 0;
            g_progressIndex = 0;
            g_phase = RUNNING;
            // A forced result skips the checks but still runs the transfer; an abort during it
            // still returns -4.
            int refused = forced(forcedTo) ? 0 : refusal(mac, ip, firmwarePath);
            if (refused != 0) {
                g_phase = ENDED;
                g_endValue = refused;
                return refused;
            }
        }
        // Runs without g_lock, so s_updState can report progress and request an abort meanwhile.
        int result = transfer();
        std::lock_guard<std::mutex> hold(g_lock);
        if (result == 0) result = completed(macParsed ? macBytes : nullptr, rule, forcedTo);
        g_phase = ENDED;
        // The end value that state queries read: 100 after success, otherwise the result itself,
        // e.g. -4 after an abort.
        g_endValue = result == 0 ? 100 : result;
        return result;
    }());
}

int s_updState(int request) {
    ensureLoaded();
    logCall("s_updState", " %d", request);
    misbehaveIn(F_UPDSTATE);
    bool hang;
    int value;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        // Request 1 is an abort: it sets the flag only while an update runs and always answers 0.
        // Any request other than 0 or 1 answers -1.
        if (request == 1) {
            if (g_phase == RUNNING) g_abort = true;
            return 0;
        }
        if (request != 0) return -1;
        hang = (g_scenario.stateHang && g_phase == ENDED) ||
               (g_scenario.stateHangAfter >= 0 && g_queries >= g_scenario.stateHangAfter);
        g_queries++;
        // A scripted progress list is replayed one entry per query, and its last entry repeats
        // once reached: {10, 50} answers 10, 50, 50 and so on. Without a list, the answer is 0
        // when idle, the current percent while running, and the end value once ended.
        if (g_scenario.progressCount > 0) {
            value = g_scenario.progress[g_progressIndex];
            if (g_progressIndex + 1 < g_scenario.progressCount) g_progressIndex++;
        } else {
            value = g_phase == IDLE ? 0 : g_phase == RUNNING ? g_progress : g_endValue;
        }
    }
    // The value is fixed and the lock released before this, so other calls still get g_lock while
    // this one never returns.
    if (hang) hangForever();
    return value;
}

int s_identify(int mode, unsigned char macs[][6], unsigned char ips[][4], unsigned char netmasks[][4],
               unsigned char gateways[][4], unsigned char dnsServers[][4], char networkNames[][16],
               int ports[], char dhcpFlags[], char serverVersions[][6], char firmwareVersions[][6]) {
    ensureLoaded();
    logCall("s_identify", " %d", mode);
    misbehaveIn(F_IDENTIFY);
    takes(g_scenario.identifyDelayMs);
    std::lock_guard<std::mutex> hold(g_lock);
    // Only mode 5 is answered; in any other mode the arrays are left untouched.
    if (mode != 5) return -9;
    // At most 100 entries are written; the caller's arrays must hold that many.
    int count = g_netCount < 100 ? g_netCount : 100;
    for (int i = 0; i < count; i++) {
        const Interface &it = g_net[i];
        memcpy(macs[i], it.mac, 6);
        memcpy(ips[i], it.ip, 4);
        memcpy(netmasks[i], it.netmask, 4);
        memcpy(gateways[i], it.gateway, 4);
        memcpy(dnsServers[i], it.dns, 4);
        ports[i] = it.port;
        dhcpFlags[i] = it.dhcp;
        memcpy(networkNames[i], it.name, 16);
        memcpy(serverVersions[i], it.serverVersion, 6);
        memcpy(firmwareVersions[i], it.firmwareVersion, 6);
        // Each text is padded with '#' from its first NUL to its end, so a firmware version "1.02"
        // becomes "1.02##" with no terminator.
        if (g_scenario.identifyNoNul) {
            // Every text entry filled to its last byte.
            size_t n = strnlen(networkNames[i], 16);
            memset(networkNames[i] + n, '#', 16 - n);
            n = strnlen(serverVersions[i], 6);
            memset(serverVersions[i] + n, '#', 6 - n);
            n = strnlen(firmwareVersions[i], 6);
            memset(firmwareVersions[i] + n, '#', 6 - n);
        }
    }
    // A forced result replaces the count, but the arrays are already filled.
    return forced(g_scenario.identifyResult) ? g_scenario.identifyResult : count;
}

int s_setSNOMAC(const char *currentMac, const char *newMac, const char *serialNumber) {
    ensureLoaded();
    logTexts("s_setSNOMAC", currentMac, newMac, serialNumber);
    misbehaveIn(F_SETSNOMAC);
    unsigned char current[6];
    bool currentParsed = parseMac(currentMac, current);
    const AddressRule *rule = currentParsed ? ruleForMac(current) : nullptr;
    misbehaveFor(F_SETSNOMAC, rule);
    takes(g_scenario.setMs);
    return logReturn("s_setSNOMAC", [&] {
        std::lock_guard<std::mutex> hold(g_lock);
        int forcedTo = forcedResult(F_SETSNOMAC, rule, g_scenario.setResult);
        // A forced result comes before any argument check.
        if (forced(forcedTo)) return forcedTo;
        unsigned char next[6];
        if (!currentParsed) return -1;
        if (!parseMac(newMac, next)) return -2;
        if (serialNumber == nullptr || strlen(serialNumber) != 6) return -3;
        int index = findMac(current);
        if (index < 0) return -4;
        int holder = findMac(next);
        // Fails with -5 when another interface already holds the new MAC; giving an interface its
        // own MAC again is allowed.
        if (holder >= 0 && holder != index) return -5;
        memcpy(g_net[index].mac, next, 6);
        copyText(g_net[index].serial, sizeof g_net[index].serial, serialNumber);
        return 0;
    }());
}

} // extern "C"
