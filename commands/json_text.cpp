// Text for machine-readable output.
#include "json_text.h"

#include <cstring>

namespace {

const char REPLACEMENT[] = "\xEF\xBF\xBD"; // U+FFFD

// The length of the well-formed UTF-8 sequence at in (available bytes
// left), or 0 when the byte there starts none.
size_t sequenceAt(const unsigned char *in, size_t left) {
    const unsigned char c = in[0];
    if (c < 0x80) return 1;
    size_t length;
    unsigned char low = 0x80, high = 0xBF; // the second byte's range
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0) low = 0xA0;  // no overlong form
        if (c == 0xED) high = 0x9F; // no surrogate
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0) low = 0x90;  // no overlong form
        if (c == 0xF4) high = 0x8F; // nothing beyond U+10FFFF
    } else {
        return 0;
    }
    if (left < length || in[1] < low || in[1] > high) return 0;
    for (size_t k = 2; k < length; k++)
        if (in[k] < 0x80 || in[k] > 0xBF) return 0;
    return length;
}

} // namespace

std::string utf8Text(const char *bytes, size_t length) {
    std::string out;
    out.reserve(length);
    const unsigned char *in = reinterpret_cast<const unsigned char *>(bytes);
    for (size_t at = 0; at < length;) {
        size_t n = sequenceAt(in + at, length - at);
        if (n == 0) {
            out += REPLACEMENT;
            at++;
            continue;
        }
        out.append(bytes + at, n);
        at += n;
    }
    return out;
}

std::string entryText(const char *entry, size_t entrySize) {
    const void *nul = memchr(entry, '\0', entrySize);
    size_t length = nul ? (size_t)(static_cast<const char *>(nul) - entry) : entrySize;
    return utf8Text(entry, length);
}

std::string jsonLine(const nlohmann::ordered_json &value) {
    // Strings in here are well-formed already; replace keeps a stray one
    // from throwing.
    return value.dump(-1, ' ', true, nlohmann::ordered_json::error_handler_t::replace);
}
