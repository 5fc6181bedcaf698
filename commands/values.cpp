// The forms of the values a command takes, checked before any library call.
#include "values.h"

#include "../common/shared_state.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#ifndef S_ISREG
// Used when the platform's sys/stat.h has no S_ISREG: the file-type bits of the mode are compared
// with the regular-file value.
#define S_ISREG(mode) (((mode) & S_IFMT) == S_IFREG)
#endif

namespace {

// The most of a refused value that a message repeats.
const size_t SHOWN_MAX = 40;

// A value as a message repeats it: quoted, cut, control bytes as '?'.
std::string shown(const std::string &text) {
    // At most the first 40 bytes are kept: a 45-byte value shows as its first 40 bytes and "..."
    // inside the quotes.
    std::string out = "\"";
    for (size_t i = 0; i < text.size() && i < SHOWN_MAX; i++) {
        unsigned char c = (unsigned char)text[i];
        out += c < 32 || c == 127 ? '?' : (char)c;
    }
    if (text.size() > SHOWN_MAX) out += "...";
    return out + "\"";
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A decimal number of 1 to maxDigits digits without a leading zero (0 alone
// is one) from text[at], up to the end or stop. Its value, or -1.
long decimalAt(const std::string &text, size_t *at, size_t maxDigits, char stop) {
    // Stops at stop or the end without consuming stop; a digit past maxDigits fails at once, so
    // "1234" with three digits allowed fails on the "4".
    size_t start = *at;
    long value = 0;
    while (*at < text.size() && text[*at] != stop) {
        if (!isDigit(text[*at]) || *at - start >= maxDigits) return -1;
        value = value * 10 + (text[*at] - '0');
        (*at)++;
    }
    size_t digits = *at - start;
    // Refuses an empty number and a leading zero: "" and "01" give -1, while "0" gives 0.
    if (digits == 0 || (digits > 1 && text[start] == '0')) return -1;
    return value;
}

} // namespace

std::string checkIpv4(const std::string &text) {
    const std::string refused = shown(text) + " is not an IPv4 address (four numbers 0 to 255 "
                                              "joined by dots, like 192.168.1.50)";
    size_t at = 0;
    for (int part = 0; part < 4; part++) {
        if (part > 0) {
            if (at >= text.size() || text[at] != '.') return refused;
            at++;
        }
        long value = decimalAt(text, &at, 3, '.');
        if (value < 0 || value > 255) return refused;
    }
    return at == text.size() ? "" : refused;
}

std::string checkMac(const std::string &text, std::string *canonical) {
    const std::string refused = shown(text) +
                                " is not a MAC address (six hex pairs joined by - or :, like "
                                "0A-0B-AA-2C-D5-96)";
    // 17 = six pairs plus five joiners; the joiner found at index 2 must recur at 5, 8, 11 and 14,
    // so a mix such as "0A-0B:AA-..." is refused.
    if (text.size() != 17) return refused;
    const char joiner = text[2];
    if (joiner != '-' && joiner != ':') return refused;
    std::string form;
    for (size_t i = 0; i < 17; i++) {
        if (i % 3 == 2) {
            if (text[i] != joiner) return refused;
            form += '-';
            continue;
        }
        int value = hexValue(text[i]);
        if (value < 0) return refused;
        // The canonical form is upper-case and always joined by '-'.
        form += "0123456789ABCDEF"[value];
    }
    if (canonical != nullptr) *canonical = form;
    return "";
}

std::string checkPort(const std::string &text) {
    size_t at = 0;
    // With '\0' as the stop the digits run to the end, unless a NUL byte stops them early, which
    // the at check then refuses; "06767" fails on its leading zero and "0" fails as below 1.
    long value = decimalAt(text, &at, 5, '\0');
    if (value < 1 || value > 65535 || at != text.size())
        return shown(text) + " is not a port (a number from 1 to 65535, like 6767)";
    return "";
}

std::string checkSerial(const std::string &text) {
    // Exactly six bytes, each from '!' to '~': a space, a control byte or any byte of a non-ASCII
    // UTF-8 character is refused.
    bool printable = text.size() == 6;
    for (char c : text) printable = printable && c > ' ' && c < 127;
    if (!printable)
        return shown(text) + " is not a serial number (six letters, digits or signs, like B10022)";
    return "";
}

std::string checkFirmwareFile(const std::string &path) {
    if (path.empty()) return "no firmware file named (an empty path)";
    // The path and its terminator must fit in PATH_SIZE bytes; a NUL inside is refused as well,
    // since c_str would cut the path there.
    if (path.size() >= (size_t)PATH_SIZE || path.find('\0') != std::string::npos)
        return "the firmware path " + shown(path) + " is longer than " +
               std::to_string(PATH_SIZE - 1) + " bytes";
    struct stat status;
    if (stat(path.c_str(), &status) != 0)
        return "the firmware file " + shown(path) + " cannot be found: " + strerror(errno);
    // A device or a FIFO is never opened: reading it could wait for ever.
    if (!S_ISREG(status.st_mode))
        return "the firmware file " + shown(path) + " is not a regular file";
    // Opened only to prove that it can be read, then closed at once; nothing is read here.
    FILE *file = fopen(path.c_str(), "rb");
    if (file == nullptr)
        return "the firmware file " + shown(path) + " cannot be read: " + strerror(errno);
    fclose(file);
    return "";
}
