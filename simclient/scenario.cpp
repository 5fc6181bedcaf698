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

// What one line of the file tells the lines after it.
struct Reading {
    bool customNetwork; // the network is the file's, no longer the embedded one
};

struct Setting;
// Reads a key's value into the scenario or the network; a value it refuses
// it names on standard error.
typedef void (*ReadValue)(const Setting &setting, char *value, Reading &reading);

// A scenario key: the setting it changes and how its value is read.
struct Setting {
    const char *key;
    ReadValue read;
    int Scenario::*number; // set by readNumber
    bool Scenario::*flag;  // set by readFlag
    Misbehaviour way;      // set by readMisbehaving
};

void readNumber(const Setting &setting, char *value, Reading &) {
    g_scenario.*setting.number = atoi(value);
}

void readFlag(const Setting &setting, char *value, Reading &) {
    g_scenario.*setting.flag = atoi(value) != 0;
}

// version = TEXT, <null> for a null pointer.
void readVersion(const Setting &, char *value, Reading &) {
    Scenario &s = g_scenario;
    s.versionNull = strcmp(value, "<null>") == 0;
    unescape(value);
    copyText(s.version, sizeof s.version - 1, s.versionNull ? "" : value);
}

// progress = 10, 50, 100
void readProgress(const Setting &, char *value, Reading &) {
    Scenario &s = g_scenario;
    s.progressCount = 0;
    for (char *p = strtok(value, ", \t"); p && s.progressCount < MAX_PROGRESS_STEPS;
         p = strtok(nullptr, ", \t"))
        s.progress[s.progressCount++] = atoi(p);
}

// interfaces = N
void readInterfaces(const Setting &, char *value, Reading &reading) {
    generateNetwork(atoi(value));
    reading.customNetwork = true;
}

// interface = ...: the first such line replaces the network.
void readInterface(const Setting &, char *value, Reading &reading) {
    if (!reading.customNetwork) g_netCount = 0;
    reading.customNetwork = true;
    Interface it;
    memset(&it, 0, sizeof it);
    if (g_netCount < SIM_MAX && parseInterface(value, it)) g_net[g_netCount++] = it;
    else fprintf(stderr, "vexa_client (simulated): bad interface line\n");
}

// crash, abort, overflow, hang = FUNCTION [N]: N calls work, the next misbehaves.
void readMisbehaving(const Setting &setting, char *value, Reading &) {
    char *name = strtok(value, " \t");
    char *after = strtok(nullptr, " \t");
    Function f = name ? functionNamed(name) : FUNCTION_COUNT;
    if (f == FUNCTION_COUNT) {
        fprintf(stderr, "vexa_client (simulated): %s needs one of the nine functions\n",
                setting.key);
        return;
    }
    g_scenario.misbehaving[f].way = setting.way;
    g_scenario.misbehaving[f].after = after ? atoi(after) : 0;
}

constexpr Setting number(const char *key, int Scenario::*field) {
    return Setting{key, readNumber, field, nullptr, BEHAVE};
}
constexpr Setting flag(const char *key, bool Scenario::*field) {
    return Setting{key, readFlag, nullptr, field, BEHAVE};
}
constexpr Setting special(const char *key, ReadValue read) {
    return Setting{key, read, nullptr, nullptr, BEHAVE};
}
constexpr Setting misbehaving(const char *key, Misbehaviour way) {
    return Setting{key, readMisbehaving, nullptr, nullptr, way};
}

// Every key of the file, as README's table lists them.
const Setting SETTINGS[] = {
    special("version", readVersion),
    number("version_nonul", &Scenario::versionNoNul),
    number("connect_result", &Scenario::connectResult),
    number("write_result", &Scenario::writeResult),
    number("reset_result", &Scenario::resetResult),
    number("shutdown_result", &Scenario::shutdownResult),
    number("update_result", &Scenario::updateResult),
    number("setsnomac_result", &Scenario::setResult),
    number("identify_result", &Scenario::identifyResult),
    number("update_ms", &Scenario::updateMs),
    special("progress", readProgress),
    flag("state_hang", &Scenario::stateHang),
    number("state_hang_after", &Scenario::stateHangAfter),
    misbehaving("crash", CRASH),
    misbehaving("abort", ABORT),
    misbehaving("overflow", OVERFLOW),
    misbehaving("hang", HANG),
    number("identify_delay_ms", &Scenario::identifyDelayMs),
    number("connect_ms", &Scenario::connectMs),
    number("write_ms", &Scenario::writeMs),
    number("setsnomac_ms", &Scenario::setMs),
    flag("identify_nonul", &Scenario::identifyNoNul),
    special("interfaces", readInterfaces),
    special("interface", readInterface),
};

const Setting *settingNamed(const char *key) {
    for (const Setting &setting : SETTINGS)
        if (strcmp(key, setting.key) == 0) return &setting;
    return nullptr;
}

void readScenario(const char *path) {
    FILE *f = fopen(path, "r");
    if (f == nullptr) {
        fprintf(stderr, "vexa_client (simulated): cannot read scenario %s\n", path);
        return;
    }
    Reading reading = {false};
    char line[512];
    while (fgets(line, sizeof line, f)) {
        char *text = trim(line);
        if (*text == '#' || *text == '\0') continue;
        char *eq = strchr(text, '=');
        if (eq == nullptr) continue;
        *eq = '\0';
        char *key = trim(text);
        char *value = trim(eq + 1);
        const Setting *setting = settingNamed(key);
        if (setting != nullptr) setting->read(*setting, value, reading);
        else fprintf(stderr, "vexa_client (simulated): unknown scenario key %s\n", key);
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
