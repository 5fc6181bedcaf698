// A simulated network of LAN interfaces behind the nine client functions.
// Thread-safe and deterministic; it sends no traffic. A scenario file
// (VEXA_SIM_SCENARIO) changes the network and forces results; a call log
// (VEXA_SIM_LOG) gets one line per call.
#include "../client/vexa_client.h"

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

const int SIM_MAX = 100; // the most interfaces a simulated network has
// The most values a scenario's progress list keeps; extra values in a progress line are dropped by
// the loop in readScenario.
const int MAX_PROGRESS_STEPS = 64;
// Marks a result field as not forced. Any other value makes its call return that value instead of
// the simulated outcome; forced() compares against this marker.
const int NO_FORCE = 0x7fffffff;

// One simulated interface. The text fields are fixed-size and zero-filled by copyText, so text
// that fills a field leaves it without a NUL.
struct Interface {
    unsigned char mac[6];
    unsigned char ip[4], netmask[4], gateway[4], dns[4];
    char name[16]; // filled to the last byte means no NUL
    int port;
    char dhcp;
    // Six bytes: a six-character version such as "10.100" has no terminator, which is why
    // bumpVersion copies it into a seven-byte buffer first.
    char serverVersion[6];
    char firmwareVersion[6];
    char serial[7];
};

// Filled once by load(): defaults first, then scenario keys. Result fields stay NO_FORCE unless
// the scenario sets them, and a delay of zero or less means no wait.
struct Scenario {
    char version[64];
    bool versionNull;
    int connectResult, writeResult, resetResult, shutdownResult;
    int updateResult, setResult, identifyResult;
    int updateMs;
    int identifyDelayMs;
    int connectMs, writeMs, setMs; // how long these calls take
    // When progressCount is above zero, s_updState returns these values in order instead of the
    // real progress, staying on the last one.
    int progress[MAX_PROGRESS_STEPS];
    int progressCount;
    bool stateHang;      // s_updState never returns once an update has ended
    bool identifyNoNul;  // text entries filled to their full size, no NUL
};

// IDLE until the first s_updInterface, RUNNING while its loop runs, then ENDED, with the outcome
// in g_endValue.
enum Phase { IDLE, RUNNING, ENDED };

std::once_flag g_loaded;
std::mutex g_lock; // guards everything below but the log
Scenario g_scenario;
Interface g_net[SIM_MAX];
int g_netCount = 0;
int g_connected = -1; // index of the interface of the HF connection
Phase g_phase = IDLE;
// Percent from 0 to 99 while an update runs; it only reaches 100 through g_endValue.
int g_progress = 0;
// 100 after a successful update, else the negative error or forced result.
int g_endValue = 0;
// Set by s_updState(1) during a run and read by the update loop on each 10 ms pass, which then
// ends with -4.
bool g_abort = false;
// Position in the scenario's progress list. It is reset to 0 by each s_updInterface.
int g_progressIndex = 0;

std::mutex g_logLock;
// Null unless VEXA_SIM_LOG names a file; every log helper returns at once when it is null.
FILE *g_log = nullptr;
// Time base of the log timestamps, set at the start of load().
std::chrono::steady_clock::time_point g_start;

// ---- the embedded network ----

void setBytes(unsigned char *out, int a, int b, int c, int d) {
    out[0] = (unsigned char)a;
    out[1] = (unsigned char)b;
    out[2] = (unsigned char)c;
    out[3] = (unsigned char)d;
}

// Copies at most size bytes and zeroes the rest. For example, "LAB-NORTH" in a 16-byte name leaves
// 7 zero bytes. Text of size characters or more leaves no NUL at all.
void copyText(char *out, size_t size, const char *text) {
    size_t n = strlen(text);
    if (n > size) n = size;
    memset(out, 0, size);
    memcpy(out, text, n);
}

// Appends at g_netCount, so the caller must keep the count below SIM_MAX. The interface gets
// 192.168.1.lastIp, a /24 mask and port 6767.
void addDefault(const unsigned char mac[6], int lastIp, const char *name, char dhcp,
                const char *server, const char *firmware, const char *serial) {
    Interface &it = g_net[g_netCount++];
    memcpy(it.mac, mac, 6);
    setBytes(it.ip, 192, 168, 1, lastIp);
    setBytes(it.netmask, 255, 255, 255, 0);
    setBytes(it.gateway, 192, 168, 1, 1);
    setBytes(it.dns, 192, 168, 1, 2);
    copyText(it.name, sizeof it.name, name);
    it.port = 6767;
    it.dhcp = dhcp;
    copyText(it.serverVersion, sizeof it.serverVersion, server);
    copyText(it.firmwareVersion, sizeof it.firmwareVersion, firmware);
    copyText(it.serial, sizeof it.serial, serial);
}

// The network used when the scenario has no interface or interfaces lines; it replaces whatever
// was there.
void embeddedNetwork() {
    const unsigned char a[6] = {0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E};
    const unsigned char b[6] = {0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x5F};
    const unsigned char c[6] = {0x0A, 0x0B, 0xAA, 0x2C, 0xD5, 0x96};
    g_netCount = 0;
    addDefault(a, 10, "LAB-NORTH", 'Y', "1.04", "2.10", "B10021");
    addDefault(b, 11, "LAB-SOUTH", 'N', "1.04", "2.08", "B10022");
    addDefault(c, 123, "WORKSHOP", 'Y', "1.03", "1.97", "B10023");
}

// ---- text forms ----

bool parseMac(const char *text, unsigned char out[6]) {
    // Accepts only the 17-character form "XX-XX-XX-XX-XX-XX", with hex digits in either case.
    if (text == nullptr || strlen(text) != 17) return false;
    for (int i = 0; i < 6; i++) {
        const char *p = text + i * 3;
        // Only the first five groups are followed by a '-'; for the sixth, p[2] is the terminating
        // NUL.
        if (i < 5 && p[2] != '-') return false;
        unsigned value = 0;
        for (int k = 0; k < 2; k++) {
            char ch = p[k];
            unsigned digit;
            if (ch >= '0' && ch <= '9') digit = (unsigned)(ch - '0');
            else if (ch >= 'a' && ch <= 'f') digit = (unsigned)(ch - 'a' + 10);
            else if (ch >= 'A' && ch <= 'F') digit = (unsigned)(ch - 'A' + 10);
            else return false;
            // Two hex digits per group: "4E" gives 4 * 16 + 14 = 78.
            value = value * 16 + digit;
        }
        out[i] = (unsigned char)value;
    }
    return true;
}

// Dotted quad of four numbers of one to three digits, each at most 255, with nothing after the
// last one.
bool parseIp(const char *text, unsigned char out[4]) {
    if (text == nullptr) return false;
    const char *p = text;
    for (int i = 0; i < 4; i++) {
        int value = 0, digits = 0;
        // The three-digit cap means "1234" stops before the '4', which then fails the '.' or end
        // check.
        while (*p >= '0' && *p <= '9' && digits < 3) {
            value = value * 10 + (*p - '0');
            p++;
            digits++;
        }
        if (digits == 0 || value > 255) return false;
        out[i] = (unsigned char)value;
        if (i < 3) {
            if (*p != '.') return false;
            p++;
        }
    }
    return *p == '\0';
}

// First index holding these bytes, or -1 when there is none. Both callers hold g_lock.
int findMac(const unsigned char mac[6]) {
    for (int i = 0; i < g_netCount; i++)
        if (memcmp(g_net[i].mac, mac, 6) == 0) return i;
    return -1;
}

// Size of a readable file, -1 when it cannot be read.
long readWholeFile(const char *path) {
    // Reads the file only to count its bytes. Callers also treat 0, an empty file, as a failure.
    if (path == nullptr || path[0] == '\0') return -1;
    FILE *f = fopen(path, "rb");
    if (f == nullptr) return -1;
    char chunk[4096];
    long total = 0;
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) total += (long)n;
    bool failed = ferror(f) != 0;
    fclose(f);
    return failed ? -1 : total;
}

// Raises the minor part by one and carries at 99: "2.10" becomes "2.11", "1.99" becomes "2.00",
// and text that does not parse counts as 1.0, giving "1.01".
void bumpVersion(char version[6]) {
    char text[7];
    memcpy(text, version, 6);
    text[6] = '\0';
    int major = 0, minor = 0;
    if (sscanf(text, "%d.%d", &major, &minor) != 2) major = 1, minor = 0;
    minor++;
    if (minor > 99) major++, minor = 0;
    char next[16];
    // major % 10 keeps the major part to one digit, so the text fits the six-byte field.
    snprintf(next, sizeof next, "%d.%02d", major % 10, minor);
    copyText(version, 6, next);
}

// ---- the call log ----

double nowMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - g_start)
        .count();
}

// Appends text as a quoted, escaped string.
void quote(char *out, size_t size, size_t *used, const char *text) {
    auto put = [&](const char *s) {
        size_t n = strlen(s);
        if (*used + n >= size) return;
        memcpy(out + *used, s, n);
        *used += n;
        out[*used] = '\0';
    };
    if (text == nullptr) {
        put(" (null)");
        return;
    }
    put(" \"");
    for (const unsigned char *p = (const unsigned char *)text; *p; p++) {
        char one[8];
        // Quotes and backslashes get a backslash, and control or non-ASCII bytes become \xNN, so
        // each call stays on one log line.
        if (*p == '"' || *p == '\\') snprintf(one, sizeof one, "\\%c", *p);
        else if (*p < 32 || *p >= 127) snprintf(one, sizeof one, "\\x%02X", *p);
        else snprintf(one, sizeof one, "%c", *p);
        put(one);
    }
    put("\"");
}

// Each line is flushed at once, so it is in the file even if the process then blocks in
// hangForever or is ended.
void logLine(const char *line) {
    if (g_log == nullptr) return;
    std::lock_guard<std::mutex> hold(g_logLock);
    fprintf(g_log, "%.3f %s\n", nowMs(), line);
    fflush(g_log);
}

// The function name, then optional printf-style text. vsnprintf cuts the whole line to 1023
// characters.
void logCall(const char *function, const char *format = nullptr, ...) {
    if (g_log == nullptr) return;
    char line[1024];
    int n = snprintf(line, sizeof line, "%s", function);
    if (format != nullptr && n >= 0 && (size_t)n < sizeof line) {
        va_list args;
        va_start(args, format);
        vsnprintf(line + n, sizeof line - (size_t)n, format, args);
        va_end(args);
    }
    logLine(line);
}

// The result of a call that the tool waits on, as it returns.
int logReturn(const char *function, int result) {
    // Passing the result through lets callers wrap the value of their lambda in one expression.
    logCall("return", " %s %d", function, result);
    return result;
}

void logTexts(const char *function, const char *a, const char *b, const char *c) {
    if (g_log == nullptr) return;
    char line[1024];
    size_t used = (size_t)snprintf(line, sizeof line, "%s", function);
    quote(line, sizeof line, &used, a);
    // b is printed whenever c is, so a null b before a non-null c shows as (null) and positions
    // stay fixed.
    if (b != nullptr || c != nullptr) quote(line, sizeof line, &used, b);
    if (c != nullptr) quote(line, sizeof line, &used, c);
    logLine(line);
}

// ---- the scenario file ----

// Undoes \xNN, \e, \n, \t and \\ in place.
void unescape(char *text) {
    // Works in place because no escape is shorter than what it yields.
    char *out = text;
    for (char *p = text; *p; p++) {
        // A lone trailing backslash is kept as is. An unknown escape yields its letter, so "\q"
        // gives "q".
        if (*p != '\\' || p[1] == '\0') {
            *out++ = *p;
            continue;
        }
        p++;
        // \x needs two more characters; with fewer, the 'x' falls through to the last branch and
        // is kept.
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
    // Only the end drops CR and LF, which removes the newline fgets keeps.
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t' || text[n - 1] == '\r' ||
                     text[n - 1] == '\n'))
        text[--n] = '\0';
    return text;
}

// interface = MAC IP NETMASK GATEWAY DNS NAME PORT DHCP SERVER FIRMWARE [SERIAL]
bool parseInterface(char *value, Interface &it) {
    char *field[11] = {};
    int count = 0;
    // strtok splits in place on spaces and tabs; fields beyond the eleventh are ignored.
    for (char *p = strtok(value, " \t"); p && count < 11; p = strtok(nullptr, " \t"))
        field[count++] = p;
    if (count < 10) return false;
    if (!parseMac(field[0], it.mac) || !parseIp(field[1], it.ip) ||
        !parseIp(field[2], it.netmask) || !parseIp(field[3], it.gateway) ||
        !parseIp(field[4], it.dns))
        return false;
    // Unescaping comes after splitting, so a name can hold a space written as an escape.
    for (int i = 5; i < count; i++) unescape(field[i]);
    copyText(it.name, sizeof it.name, field[5]);
    // A port that is not a number becomes 0.
    it.port = atoi(field[6]);
    it.dhcp = field[7][0];
    copyText(it.serverVersion, sizeof it.serverVersion, field[8]);
    copyText(it.firmwareVersion, sizeof it.firmwareVersion, field[9]);
    copyText(it.serial, sizeof it.serial, count > 10 ? field[10] : "B00000");
    return true;
}

// The count is clamped to 0..SIM_MAX. MACs end in the index, and even indexes get DHCP 'Y'.
void generateNetwork(int count) {
    if (count < 0) count = 0;
    if (count > SIM_MAX) count = SIM_MAX;
    g_netCount = 0;
    for (int i = 0; i < count; i++) {
        const unsigned char mac[6] = {0x00, 0x0A, 0x1B, 0x2C, (unsigned char)(i / 256),
                                      (unsigned char)(i % 256)};
        char name[16];
        snprintf(name, sizeof name, "NODE-%03d", i);
        addDefault(mac, 0, name, i % 2 ? 'N' : 'Y', "1.04", "2.10", "B20000");
        setBytes(g_net[g_netCount - 1].ip, 10, 1, i / 250, i % 250 + 1);
    }
}

// Lines are "key = value", with '#' lines and blank lines skipped. A line longer than 511
// characters is read by fgets in pieces, and each piece is parsed on its own.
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
        if (strcmp(key, "version") == 0) {
            s.versionNull = strcmp(value, "<null>") == 0;
            unescape(value);
            // Passing size - 1 leaves the last byte as load zeroed it, so the version always ends
            // in a NUL.
            copyText(s.version, sizeof s.version - 1, s.versionNull ? "" : value);
        } else if (strcmp(key, "connect_result") == 0) s.connectResult = atoi(value);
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
        else if (strcmp(key, "identify_nonul") == 0) s.identifyNoNul = atoi(value) != 0;
        else if (strcmp(key, "progress") == 0) {
            // A later progress line replaces an earlier one. Values may be split by commas, spaces
            // or tabs, as in "0, 40, 100".
            s.progressCount = 0;
            for (char *p = strtok(value, ", \t"); p && s.progressCount < MAX_PROGRESS_STEPS;
                 p = strtok(nullptr, ", \t"))
                s.progress[s.progressCount++] = atoi(p);
        } else if (strcmp(key, "interfaces") == 0) {
            // Replaces the whole network; interface lines after it append to the generated
            // interfaces.
            generateNetwork(atoi(value));
            customNetwork = true;
        } else if (strcmp(key, "interface") == 0) {
            // The first interface line drops the embedded network; later ones append.
            if (!customNetwork) g_netCount = 0;
            customNetwork = true;
            Interface it;
            memset(&it, 0, sizeof it);
            // A full network or a malformed line is reported, and the interface is not added.
            if (g_netCount < SIM_MAX && parseInterface(value, it)) g_net[g_netCount++] = it;
            else fprintf(stderr, "vexa_client (simulated): bad interface line\n");
        } else {
            fprintf(stderr, "vexa_client (simulated): unknown scenario key %s\n", key);
        }
    }
    fclose(f);
}

// Defaults are set before the scenario is read so that scenario keys override them. The log opens
// last, so reading the scenario writes no log lines.
void load() {
    g_start = std::chrono::steady_clock::now();
    Scenario &s = g_scenario;
    memset(&s, 0, sizeof s);
    copyText(s.version, sizeof s.version - 1, "3.2.1-sim");
    s.connectResult = s.writeResult = s.resetResult = s.shutdownResult = NO_FORCE;
    s.updateResult = s.setResult = s.identifyResult = NO_FORCE;
    s.updateMs = 3000;
    embeddedNetwork();
    const char *scenario = getenv("VEXA_SIM_SCENARIO");
    if (scenario != nullptr && *scenario) readScenario(scenario);
    const char *log = getenv("VEXA_SIM_LOG");
    if (log != nullptr && *log) g_log = fopen(log, "a");
}

// Every exported function calls this first; call_once makes concurrent first calls wait until load
// finishes.
void ensureLoaded() { std::call_once(g_loaded, load); }

bool forced(int value) { return value != NO_FORCE; }

// Callers sleep before taking g_lock, so a slow call does not block the others.
void takes(int milliseconds) {
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Never returns. It serves the state_hang scenario.
void hangForever() {
    for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

} // namespace

extern "C" {

// Returns a pointer to the static version buffer, or null when the scenario's version is "<null>".
const char *e_getDLLversion(void) {
    ensureLoaded();
    logCall("e_getDLLversion");
    return g_scenario.versionNull ? nullptr : g_scenario.version;
}

int e_connectClient(const char *host, const char *port, void *area152, void *area8) {
    ensureLoaded();
    logTexts("e_connectClient", host, port, nullptr);
    // The areas are the caller's to hold during the connection; fill them whole.
    if (area152 != nullptr) memset(area152, 0x5A, 152);
    // The areas must hold at least 152 and 8 bytes, since they are filled before any check.
    if (area8 != nullptr) memset(area8, 0xA5, 8);
    takes(g_scenario.connectMs);
    // The lambda runs under g_lock, and logReturn logs its value.
    return logReturn("e_connectClient", [&] {
        std::lock_guard<std::mutex> hold(g_lock);
        if (forced(g_scenario.connectResult)) {
            // A forced 0 connects to the first interface; any other forced value leaves no
            // connection.
            g_connected = g_scenario.connectResult == 0 ? 0 : -1;
            return g_scenario.connectResult;
        }
        // Each attempt first drops any earlier connection, so a failed connect leaves the client
        // unconnected.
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
        // -2 means the host is known but no interface there has that port; -1 means the host is
        // unknown.
        return hostKnown ? -2 : -1;
    }());
}

int e_writeDongleUserFlash(const char *path) {
    ensureLoaded();
    logTexts("e_writeDongleUserFlash", path, nullptr, nullptr);
    takes(g_scenario.writeMs);
    return logReturn("e_writeDongleUserFlash", [&] {
        bool connected;
        {
            std::lock_guard<std::mutex> hold(g_lock);
            // A forced result is returned without looking at the connection or the file.
            if (forced(g_scenario.writeResult)) return g_scenario.writeResult;
            connected = g_connected >= 0;
        }
        // The file is read outside g_lock; it must be readable and non-empty, and a connection
        // must exist.
        if (!connected || readWholeFile(path) <= 0) return -1;
        return 0;
    }());
}

// The mode is only logged. A reset needs a connection but leaves it in place.
int e_resetDongle(int mode) {
    ensureLoaded();
    logCall("e_resetDongle", " %d", mode);
    std::lock_guard<std::mutex> hold(g_lock);
    if (forced(g_scenario.resetResult)) return g_scenario.resetResult;
    return g_connected >= 0 ? 0 : -1;
}

int e_shutdownClient(void) {
    ensureLoaded();
    logCall("e_shutdownClient");
    std::lock_guard<std::mutex> hold(g_lock);
    // The connection is dropped even when the scenario forces the result.
    int result = g_connected >= 0 ? 0 : -1;
    g_connected = -1;
    return forced(g_scenario.shutdownResult) ? g_scenario.shutdownResult : result;
}

// Blocks for the scenario's updateMs, about 3000 ms unless changed, while s_updState reports
// progress from another thread.
int s_updInterface(const char *mac, const char *ip, const char *firmwarePath) {
    ensureLoaded();
    logTexts("s_updInterface", mac, ip, firmwarePath ? firmwarePath : "");
    return logReturn("s_updInterface", [&] {
        int target = -1;
        int result = 0;
        {
            std::lock_guard<std::mutex> hold(g_lock);
            // The state is reset and set to RUNNING before validation, so bad input still ends as
            // ENDED with its error.
            g_abort = false;
            g_progress = 0;
            g_progressIndex = 0;
            g_phase = RUNNING;
            // A forced result skips all checks and leaves target at -1, which the loop only uses
            // when not forced.
            if (!forced(g_scenario.updateResult)) {
                unsigned char macBytes[6], ipBytes[4];
                // Checked in order: MAC -1, IP -2, firmware file -5, unknown MAC -3.
                if (!parseMac(mac, macBytes)) result = -1;
                else if (!parseIp(ip, ipBytes)) result = -2;
                else if (readWholeFile(firmwarePath) <= 0) result = -5;
                else if ((target = findMac(macBytes)) < 0) result = -3;
            }
            if (result != 0) {
                g_phase = ENDED;
                g_endValue = result;
                return result;
            }
        }
        auto start = std::chrono::steady_clock::now();
        for (;;) {
            // Polls every 10 ms and takes the lock per pass, so s_updState can read progress and
            // request an abort in between.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            double elapsed = std::chrono::duration<double, std::milli>(
                                 std::chrono::steady_clock::now() - start).count();
            std::lock_guard<std::mutex> hold(g_lock);
            // An abort is seen before completion in the same pass.
            if (g_abort) {
                result = -4;
                break;
            }
            // An updateMs of zero or less ends on the first pass.
            if (elapsed >= g_scenario.updateMs) {
                // A successful update raises the target's firmware version, which later s_identify
                // calls report.
                if (forced(g_scenario.updateResult)) result = g_scenario.updateResult;
                else bumpVersion(g_net[target].firmwareVersion);
                break;
            }
            // 1500 ms into a 3000 ms update gives 50. The cap of 99 keeps 100 for the end.
            int percent = g_scenario.updateMs > 0 ? (int)(elapsed * 100 / g_scenario.updateMs) : 99;
            g_progress = percent > 99 ? 99 : percent;
        }
        std::lock_guard<std::mutex> hold(g_lock);
        g_phase = ENDED;
        // A forced 0 also reports 100.
        g_endValue = result == 0 ? 100 : result;
        return result;
    }());
}

// Request 1 asks for an abort and returns 0 even when nothing runs; request 0 reads the state; any
// other request gives -1.
int s_updState(int request) {
    ensureLoaded();
    logCall("s_updState", " %d", request);
    bool hang;
    int value;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        if (request == 1) {
            if (g_phase == RUNNING) g_abort = true;
            return 0;
        }
        if (request != 0) return -1;
        // The hang applies only after an update has ended, never before or during one.
        hang = g_scenario.stateHang && g_phase == ENDED;
        if (g_scenario.progressCount > 0) {
            // With the list 0, 50, 100, successive queries give 0, 50, 100, 100, and so on.
            value = g_scenario.progress[g_progressIndex];
            if (g_progressIndex + 1 < g_scenario.progressCount) g_progressIndex++;
        } else {
            value = g_phase == IDLE ? 0 : g_phase == RUNNING ? g_progress : g_endValue;
        }
    }
    // The hang happens outside g_lock, so other calls keep working.
    if (hang) hangForever();
    return value;
}

// Each array needs room for as many entries as the network has, up to 100. A mode other than 5
// returns -9 and fills nothing.
int s_identify(int mode, unsigned char macs[][6], unsigned char ips[][4], unsigned char netmasks[][4],
               unsigned char gateways[][4], unsigned char dnsServers[][4], char networkNames[][16],
               int ports[], char dhcpFlags[], char serverVersions[][6], char firmwareVersions[][6]) {
    ensureLoaded();
    logCall("s_identify", " %d", mode);
    takes(g_scenario.identifyDelayMs);
    std::lock_guard<std::mutex> hold(g_lock);
    if (mode != 5) return -9;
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
        // Pads with '#' after the existing text to the full width: "2.10" becomes "2.10##".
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
    // A forced result replaces the count, but the arrays are still filled.
    return forced(g_scenario.identifyResult) ? g_scenario.identifyResult : count;
}

// Checked in order: current MAC -1, new MAC -2, serial not exactly six characters -3, current MAC
// unknown -4, new MAC on another interface -5.
int s_setSNOMAC(const char *currentMac, const char *newMac, const char *serialNumber) {
    ensureLoaded();
    logTexts("s_setSNOMAC", currentMac, newMac, serialNumber);
    takes(g_scenario.setMs);
    return logReturn("s_setSNOMAC", [&] {
        std::lock_guard<std::mutex> hold(g_lock);
        if (forced(g_scenario.setResult)) return g_scenario.setResult;
        unsigned char current[6], next[6];
        if (!parseMac(currentMac, current)) return -1;
        if (!parseMac(newMac, next)) return -2;
        if (serialNumber == nullptr || strlen(serialNumber) != 6) return -3;
        int index = findMac(current);
        if (index < 0) return -4;
        int holder = findMac(next);
        // The new MAC may equal the current one, which changes only the serial.
        if (holder >= 0 && holder != index) return -5;
        memcpy(g_net[index].mac, next, 6);
        // Six characters fill the seven-byte field and leave its NUL.
        copyText(g_net[index].serial, sizeof g_net[index].serial, serialNumber);
        return 0;
    }());
}

} // extern "C"
