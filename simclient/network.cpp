// The simulated network: the interfaces it holds, and the text forms of
// MAC and IP addresses that the functions check.
#include "sim.h"

#include <cstdio>
#include <cstring>

namespace sim {

// Holds the shared simulation state and its network of interfaces, built either from three fixed
// interfaces or from a generated count. addDefault appends to g_net at g_netCount, so each builder
// resets the count first. findMac and removeInterface search and shrink that same array, and
// removeInterface keeps g_connected naming the same interface. parseMac and parseIp turn address
// text into bytes, and bumpVersion rewrites a six-byte version field in place.
std::mutex g_lock;
Interface g_net[SIM_MAX];
int g_netCount = 0;
int g_connected = -1;
Phase g_phase = IDLE;
int g_progress = 0;
int g_endValue = 0;
bool g_abort = false;
int g_progressIndex = 0;

void setBytes(unsigned char *out, int a, int b, int c, int d) {
    out[0] = (unsigned char)a;
    out[1] = (unsigned char)b;
    out[2] = (unsigned char)c;
    out[3] = (unsigned char)d;
}

void copyText(char *out, size_t size, const char *text) {
    size_t n = strlen(text);
    // A text of size bytes or more fills the field with no NUL; shorter text is NUL-padded, e.g.
    // "1.04" into six bytes gives "1.04" and two zeros.
    if (n > size) n = size;
    memset(out, 0, size);
    memcpy(out, text, n);
}

namespace {

void addDefault(const unsigned char mac[6], int lastIp, const char *name, char dhcp,
                const char *server, const char *firmware, const char *serial) {
    // Appends at g_netCount and advances it; every interface starts on 192.168.1.x with port 6767.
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

} // namespace

void embeddedNetwork() {
    const unsigned char a[6] = {0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E};
    const unsigned char b[6] = {0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x5F};
    const unsigned char c[6] = {0x0A, 0x0B, 0xAA, 0x2C, 0xD5, 0x96};
    g_netCount = 0;
    addDefault(a, 10, "LAB-NORTH", 'Y', "1.04", "2.10", "B10021");
    addDefault(b, 11, "LAB-SOUTH", 'N', "1.04", "2.08", "B10022");
    addDefault(c, 123, "WORKSHOP", 'Y', "1.03", "1.97", "B10023");
}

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

bool parseMac(const char *text, unsigned char out[6]) {
    // Only the form "00-0A-1B-2C-3D-4E" passes: six two-digit hex groups in either case, joined by
    // '-'.
    if (text == nullptr || strlen(text) != 17) return false;
    for (int i = 0; i < 6; i++) {
        const char *p = text + i * 3;
        if (i < 5 && p[2] != '-') return false;
        unsigned value = 0;
        for (int k = 0; k < 2; k++) {
            char ch = p[k];
            unsigned digit;
            if (ch >= '0' && ch <= '9') digit = (unsigned)(ch - '0');
            else if (ch >= 'a' && ch <= 'f') digit = (unsigned)(ch - 'a' + 10);
            else if (ch >= 'A' && ch <= 'F') digit = (unsigned)(ch - 'A' + 10);
            else return false;
            value = value * 16 + digit;
        }
        out[i] = (unsigned char)value;
    }
    return true;
}

bool parseIp(const char *text, unsigned char out[4]) {
    if (text == nullptr) return false;
    const char *p = text;
    for (int i = 0; i < 4; i++) {
        int value = 0, digits = 0;
        // At most three digits per part, so "1234.0.0.1" fails at the fourth digit, which is not
        // '.'.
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
    // Text after the fourth part makes the address invalid.
    return *p == '\0';
}

int findMac(const unsigned char mac[6]) {
    for (int i = 0; i < g_netCount; i++)
        if (memcmp(g_net[i].mac, mac, 6) == 0) return i;
    return -1;
}

void removeInterface(int index) {
    if (index < 0 || index >= g_netCount) return;
    // Later entries shift down one place, keeping their order.
    for (int i = index; i + 1 < g_netCount; i++) g_net[i] = g_net[i + 1];
    g_netCount--;
    // g_connected keeps naming the same interface, or -1 once that interface is gone.
    if (g_connected == index) g_connected = -1;
    else if (g_connected > index) g_connected--;
}

void bumpVersion(char version[6]) {
    char text[7];
    // The field may lack a NUL, so it is copied into a terminated buffer before sscanf.
    memcpy(text, version, 6);
    text[6] = '\0';
    int major = 0, minor = 0;
    if (sscanf(text, "%d.%d", &major, &minor) != 2) major = 1, minor = 0;
    minor++;
    if (minor > 99) major++, minor = 0;
    char next[16];
    // "1.99" becomes "2.00", and text that fails to parse restarts at 1.0, giving "1.01". major %
    // 10 keeps the result at five characters plus a NUL, so "9.99" becomes "0.00".
    snprintf(next, sizeof next, "%d.%02d", major % 10, minor);
    copyText(version, 6, next);
}

} // namespace sim
