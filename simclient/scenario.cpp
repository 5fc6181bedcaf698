// The scenario file (VEXA_SIM_SCENARIO): one `key = value` per line that
// changes the network, forces results or makes calls misbehave. Read once,
// when the first function is called.
#include "sim.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace sim {

Scenario g_scenario;

namespace {

std::once_flag g_loaded;

const char *const FUNCTION_NAMES[FUNCTION_COUNT] = {
    "e_getDLLversion", "e_connectClient", "e_writeDongleUserFlash",
    "e_resetDongle",   "e_shutdownClient", "s_updInterface",
    "s_updState",      "s_identify",      "s_setSNOMAC",
};

// Undoes \xNN, \e, \n, \t and \\ in place.
void unescape(char *text) {
    char *out = text;
    for (char *p = text; *p; p++) {
        if (*p != '\\' || p[1] == '\0') {
            *out++ = *p;
            continue;
        }
        p++;
        if (*p == 'x' && p[1] && p[2]) {
            char hex[3] = {p[1], p[2], 0};
            *out++ = (char)strtol(hex, nullptr, 16);
            p += 2;
        } else if (*p == 'e') *out++ = 27;
        else if (*p == 'n') *out++ = '\n';
        else if (*p == 't') *out++ = '\t';
        else *out++ = *p;
    }
    *out = '\0';
}

char *trim(char *text) {
    while (*text == ' ' || *text == '\t') text++;
    size_t n = strlen(text);
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t' || text[n - 1] == '\r' ||
                     text[n - 1] == '\n'))
        text[--n] = '\0';
    return text;
}

// interface = MAC IP NETMASK GATEWAY DNS NAME PORT DHCP SERVER FIRMWARE [SERIAL]
bool parseInterface(char *value, Interface &it) {
    char *field[11] = {};
    int count = 0;
    for (char *p = strtok(value, " \t"); p && count < 11; p = strtok(nullptr, " \t"))
        field[count++] = p;
    if (count < 10) return false;
    if (!parseMac(field[0], it.mac) || !parseIp(field[1], it.ip) ||
        !parseIp(field[2], it.netmask) || !parseIp(field[3], it.gateway) ||
        !parseIp(field[4], it.dns))
        return false;
    for (int i = 5; i < count; i++) unescape(field[i]);
    copyText(it.name, sizeof it.name, field[5]);
    it.port = atoi(field[6]);
    it.dhcp = field[7][0];
    copyText(it.serverVersion, sizeof it.serverVersion, field[8]);
    copyText(it.firmwareVersion, sizeof it.firmwareVersion, field[9]);
    copyText(it.serial, sizeof it.serial, count > 10 ? field[10] : "B00000");
    return true;
}

// crash, abort, overflow, hang = FUNCTION [N]: N calls work, the next misbehaves.
bool parseMisbehaving(char *value, Misbehaviour way) {
    char *name = strtok(value, " \t");
    char *after = strtok(nullptr, " \t");
    Function f = name ? functionNamed(name) : FUNCTION_COUNT;
    if (f == FUNCTION_COUNT) return false;
    g_scenario.misbehaving[f].way = way;
    g_scenario.misbehaving[f].after = after ? atoi(after) : 0;
    return true;
}

struct WayKey {
    const char *key;
    Misbehaviour way;
};
const WayKey WAY_KEYS[] = {{"crash", CRASH}, {"abort", ABORT}, {"overflow", OVERFLOW}, {"hang", HANG}};

void readScenario(const char *path) {
    FILE *f = fopen(path, "r");
    if (f == nullptr) {
        fprintf(stderr, "vexa_client (simulated): cannot read scenario %s\n", path);
        return;
    }
    bool customNetwork = false;
    char line[512];
    while (fgets(line, sizeof line, f)) {
        char *text = trim(line);
        if (*text == '#' || *text == '\0') continue;
        char *eq = strchr(text, '=');
        if (eq == nullptr) continue;
        *eq = '\0';
        char *key = trim(text);
        char *value = trim(eq + 1);
        Scenario &s = g_scenario;
        const WayKey *way = nullptr;
        for (const WayKey &w : WAY_KEYS)
            if (strcmp(key, w.key) == 0) way = &w;
        if (way != nullptr) {
            if (!parseMisbehaving(value, way->way))
                fprintf(stderr, "vexa_client (simulated): %s needs one of the nine functions\n", key);
        } else if (strcmp(key, "version") == 0) {
            s.versionNull = strcmp(value, "<null>") == 0;
            unescape(value);
            copyText(s.version, sizeof s.version - 1, s.versionNull ? "" : value);
        } else if (strcmp(key, "version_nonul") == 0) s.versionNoNul = atoi(value);
        else if (strcmp(key, "connect_result") == 0) s.connectResult = atoi(value);
        else if (strcmp(key, "write_result") == 0) s.writeResult = atoi(value);
        else if (strcmp(key, "reset_result") == 0) s.resetResult = atoi(value);
        else if (strcmp(key, "shutdown_result") == 0) s.shutdownResult = atoi(value);
        else if (strcmp(key, "update_result") == 0) s.updateResult = atoi(value);
        else if (strcmp(key, "setsnomac_result") == 0) s.setResult = atoi(value);
        else if (strcmp(key, "identify_result") == 0) s.identifyResult = atoi(value);
        else if (strcmp(key, "update_ms") == 0) s.updateMs = atoi(value);
        else if (strcmp(key, "identify_delay_ms") == 0) s.identifyDelayMs = atoi(value);
        else if (strcmp(key, "connect_ms") == 0) s.connectMs = atoi(value);
        else if (strcmp(key, "write_ms") == 0) s.writeMs = atoi(value);
        else if (strcmp(key, "setsnomac_ms") == 0) s.setMs = atoi(value);
        else if (strcmp(key, "state_hang") == 0) s.stateHang = atoi(value) != 0;
        else if (strcmp(key, "state_hang_after") == 0) s.stateHangAfter = atoi(value);
        else if (strcmp(key, "identify_nonul") == 0) s.identifyNoNul = atoi(value) != 0;
        else if (strcmp(key, "progress") == 0) {
            s.progressCount = 0;
            for (char *p = strtok(value, ", \t"); p && s.progressCount < MAX_PROGRESS_STEPS;
                 p = strtok(nullptr, ", \t"))
                s.progress[s.progressCount++] = atoi(p);
        } else if (strcmp(key, "interfaces") == 0) {
            generateNetwork(atoi(value));
            customNetwork = true;
        } else if (strcmp(key, "interface") == 0) {
            if (!customNetwork) g_netCount = 0;
            customNetwork = true;
            Interface it;
            memset(&it, 0, sizeof it);
            if (g_netCount < SIM_MAX && parseInterface(value, it)) g_net[g_netCount++] = it;
            else fprintf(stderr, "vexa_client (simulated): bad interface line\n");
        } else {
            fprintf(stderr, "vexa_client (simulated): unknown scenario key %s\n", key);
        }
    }
    fclose(f);
}

void load() {
    startClock();
    Scenario &s = g_scenario;
    memset(&s, 0, sizeof s);
    copyText(s.version, sizeof s.version - 1, "3.2.1-sim");
    s.connectResult = s.writeResult = s.resetResult = s.shutdownResult = NO_FORCE;
    s.updateResult = s.setResult = s.identifyResult = NO_FORCE;
    s.updateMs = 3000;
    s.stateHangAfter = -1;
    embeddedNetwork();
    const char *scenario = getenv("VEXA_SIM_SCENARIO");
    if (scenario != nullptr && *scenario) readScenario(scenario);
    const char *log = getenv("VEXA_SIM_LOG");
    if (log != nullptr && *log) openLog(log);
}

} // namespace

void ensureLoaded() { std::call_once(g_loaded, load); }

bool forced(int value) { return value != NO_FORCE; }

const char *functionName(Function f) { return FUNCTION_NAMES[f]; }

Function functionNamed(const char *name) {
    for (int i = 0; i < FUNCTION_COUNT; i++)
        if (strcmp(name, FUNCTION_NAMES[i]) == 0) return (Function)i;
    return FUNCTION_COUNT;
}

} // namespace sim
