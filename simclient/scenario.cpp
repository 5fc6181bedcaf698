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

// The rule for an address, nullptr when there is none.
AddressRule *ruleOf(bool ip, const unsigned char *address) {
    Scenario &s = g_scenario;
    for (int i = 0; i < s.ruleCount; i++)
        if (s.rules[i].ip == ip && memcmp(s.rules[i].address, address, ip ? 4 : 6) == 0)
            return &s.rules[i];
    return nullptr;
}

// The rule for an address, made when the file names it first; nullptr
// when there is no room for another.
AddressRule *ruleMade(bool ip, const unsigned char *address) {
    AddressRule *rule = ruleOf(ip, address);
    if (rule != nullptr) return rule;
    Scenario &s = g_scenario;
    if (s.ruleCount >= MAX_RULES) {
        fprintf(stderr, "vexa_client (simulated): more than %d addresses\n", MAX_RULES);
        return nullptr;
    }
    rule = &s.rules[s.ruleCount++];
    memset(rule, 0, sizeof *rule);
    rule->ip = ip;
    memcpy(rule->address, address, ip ? 4 : 6);
    for (int f = 0; f < FUNCTION_COUNT; f++) {
        rule->result[f] = NO_FORCE;
        rule->way[f] = BEHAVE;
    }
    return rule;
}

// The address that a call of a function is for, if any: the update's MAC,
// the current MAC of a MAC and serial number write, the connect's IP.
enum AddressKind { NO_ADDRESS, MAC_ADDRESS, IP_ADDRESS };

AddressKind addressOf(Function f) {
    if (f == F_UPDINTERFACE || f == F_SETSNOMAC) return MAC_ADDRESS;
    if (f == F_CONNECTCLIENT) return IP_ADDRESS;
    return NO_ADDRESS;
}

bool parseAddress(AddressKind kind, const char *text, unsigned char address[6]) {
    if (kind == MAC_ADDRESS) return parseMac(text, address);
    return kind == IP_ADDRESS && parseIp(text, address);
}

// The rule for the address in text, made if need be; nullptr, after saying
// why, when text is no address of that kind.
AddressRule *ruleNamed(AddressKind kind, const char *text, const char *key) {
    unsigned char address[6];
    if (parseAddress(kind, text, address)) return ruleMade(kind == IP_ADDRESS, address);
    fprintf(stderr, "vexa_client (simulated): %s needs %s\n", key,
            kind == IP_ADDRESS ? "an IP address" : "a MAC address");
    return nullptr;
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
    Function function;     // whose result readResult sets
};

void readNumber(const Setting &setting, char *value, Reading &) {
    g_scenario.*setting.number = atoi(value);
}

void readFlag(const Setting &setting, char *value, Reading &) {
    g_scenario.*setting.flag = atoi(value) != 0;
}

// connect_result, update_result, setsnomac_result = N for every call of the
// function, or = ADDRESS N for the calls for one address.
void readResult(const Setting &setting, char *value, Reading &reading) {
    char *first = strtok(value, " \t");
    char *second = first ? strtok(nullptr, " \t") : nullptr;
    if (second == nullptr) {
        readNumber(setting, first ? first : value, reading);
        return;
    }
    AddressRule *rule = ruleNamed(addressOf(setting.function), first, setting.key);
    if (rule != nullptr) rule->result[setting.function] = atoi(second);
}

// vanish_after_update = MAC
void readVanish(const Setting &setting, char *value, Reading &) {
    AddressRule *rule = ruleNamed(MAC_ADDRESS, value, setting.key);
    if (rule != nullptr) rule->vanishAfterUpdate = true;
}

// firmware = MAC TEXT; set once the whole network is known.
void readFirmware(const Setting &setting, char *value, Reading &) {
    char *mac = strtok(value, " \t");
    char *text = mac ? strtok(nullptr, "") : nullptr;
    AddressRule *rule = ruleNamed(MAC_ADDRESS, mac ? mac : value, setting.key);
    if (rule == nullptr) return;
    text = trim(text ? text : value + strlen(value));
    unescape(text);
    rule->setsFirmware = true;
    copyText(rule->firmware, sizeof rule->firmware, text);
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

// crash, abort, overflow, hang = FUNCTION [N]: N calls work, the next
// misbehaves; = FUNCTION ADDRESS: every call for that address misbehaves.
void readMisbehaving(const Setting &setting, char *value, Reading &) {
    char *name = strtok(value, " \t");
    char *after = strtok(nullptr, " \t");
    Function f = name ? functionNamed(name) : FUNCTION_COUNT;
    if (f == FUNCTION_COUNT) {
        fprintf(stderr, "vexa_client (simulated): %s needs one of the nine functions\n",
                setting.key);
        return;
    }
    unsigned char address[6];
    if (after != nullptr && parseAddress(addressOf(f), after, address)) {
        AddressRule *rule = ruleMade(addressOf(f) == IP_ADDRESS, address);
        if (rule != nullptr) rule->way[f] = setting.way;
        return;
    }
    g_scenario.misbehaving[f].way = setting.way;
    g_scenario.misbehaving[f].after = after ? atoi(after) : 0;
}

constexpr Setting number(const char *key, int Scenario::*field) {
    return Setting{key, readNumber, field, nullptr, BEHAVE, FUNCTION_COUNT};
}
constexpr Setting result(const char *key, int Scenario::*field, Function function) {
    return Setting{key, readResult, field, nullptr, BEHAVE, function};
}
constexpr Setting flag(const char *key, bool Scenario::*field) {
    return Setting{key, readFlag, nullptr, field, BEHAVE, FUNCTION_COUNT};
}
constexpr Setting special(const char *key, ReadValue read) {
    return Setting{key, read, nullptr, nullptr, BEHAVE, FUNCTION_COUNT};
}
constexpr Setting misbehaving(const char *key, Misbehaviour way) {
    return Setting{key, readMisbehaving, nullptr, nullptr, way, FUNCTION_COUNT};
}

// Every key of the file, as README's table lists them.
const Setting SETTINGS[] = {
    special("version", readVersion),
    number("version_nonul", &Scenario::versionNoNul),
    result("connect_result", &Scenario::connectResult, F_CONNECTCLIENT),
    number("write_result", &Scenario::writeResult),
    number("reset_result", &Scenario::resetResult),
    number("shutdown_result", &Scenario::shutdownResult),
    result("update_result", &Scenario::updateResult, F_UPDINTERFACE),
    result("setsnomac_result", &Scenario::setResult, F_SETSNOMAC),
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
    special("firmware", readFirmware),
    special("vanish_after_update", readVanish),
};

// The firmware versions of firmware = MAC TEXT, whichever line came first.
void applyFirmware() {
    for (int i = 0; i < g_scenario.ruleCount; i++) {
        const AddressRule &rule = g_scenario.rules[i];
        if (!rule.setsFirmware) continue;
        int index = findMac(rule.address);
        if (index >= 0) memcpy(g_net[index].firmwareVersion, rule.firmware, 6);
        else fprintf(stderr, "vexa_client (simulated): firmware for a MAC address that no "
                             "interface has\n");
    }
}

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
    applyFirmware();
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

const AddressRule *ruleForMac(const unsigned char mac[6]) { return ruleOf(false, mac); }

const AddressRule *ruleForIp(const unsigned char ip[4]) { return ruleOf(true, ip); }

int forcedResult(Function f, const AddressRule *rule, int forAll) {
    return rule != nullptr && forced(rule->result[f]) ? rule->result[f] : forAll;
}

const char *functionName(Function f) { return FUNCTION_NAMES[f]; }

Function functionNamed(const char *name) {
    for (int i = 0; i < FUNCTION_COUNT; i++)
        if (strcmp(name, FUNCTION_NAMES[i]) == 0) return (Function)i;
    return FUNCTION_COUNT;
}

} // namespace sim
