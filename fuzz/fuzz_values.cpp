// The command mode's value checks for any bytes: a message is one line with
// no control character, and what is taken has exactly its form: a MAC
// address's library form is upper-case pairs joined by '-' and is taken
// again, an IPv4 address and a port read back to the same text, a serial
// number is six printable characters.
#include "../commands/values.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void check(bool ok) {
    if (!ok) abort();
}

void checkMessage(const std::string &message) {
    for (char c : message) check((unsigned char)c >= 32 && c != 127);
}

void checkMacForm(const std::string &text) {
    std::string canonical;
    std::string message = checkMac(text, &canonical);
    checkMessage(message);
    if (!message.empty()) return;
    check(canonical.size() == 17);
    for (size_t i = 0; i < 17; i++) {
        char c = canonical[i];
        if (i % 3 == 2)
            check(c == '-');
        else
            check((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'));
    }
    std::string again;
    check(checkMac(canonical, &again).empty() && again == canonical);
}

void checkIpv4Form(const std::string &text) {
    std::string message = checkIpv4(text);
    checkMessage(message);
    if (!message.empty()) return;
    unsigned a, b, c, d;
    char end;
    check(sscanf(text.c_str(), "%3u.%3u.%3u.%3u%c", &a, &b, &c, &d, &end) == 4);
    check(a < 256 && b < 256 && c < 256 && d < 256);
    char back[16];
    snprintf(back, sizeof back, "%u.%u.%u.%u", a, b, c, d);
    check(text == back);
}

void checkPortForm(const std::string &text) {
    std::string message = checkPort(text);
    checkMessage(message);
    if (!message.empty()) return;
    check(!text.empty() && text.size() <= 5);
    long port = strtol(text.c_str(), nullptr, 10);
    check(port >= 1 && port <= 65535 && std::to_string(port) == text);
}

void checkSerialForm(const std::string &text) {
    std::string message = checkSerial(text);
    checkMessage(message);
    if (!message.empty()) return;
    check(text.size() == 6);
    for (char c : text) check(c > ' ' && c < 127);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    checkMacForm(text);
    checkIpv4Form(text);
    checkPortForm(text);
    checkSerialForm(text);
    return 0;
}
