#include "harmless_text.h"

#include <cstring>

namespace {

// A POSIX terminal may take a lone byte 0x80 to 0x9F as a C1 control; the
// Windows console never does, and its code pages use these bytes for
// letters. The one place that tells the platforms apart.
#ifdef _WIN32
const RawC1 PLATFORM_RAW_C1 = RAW_C1_IS_LETTER;
#else
const RawC1 PLATFORM_RAW_C1 = RAW_C1_IS_CONTROL;
#endif

const unsigned char UTF8_C1_LEAD = 0xC2;

char harmlessCharFor(RawC1 rawC1, char c) {
    unsigned char u = (unsigned char)c;
    if (u < 32 || u == 127) return '?';
    if (rawC1 == RAW_C1_IS_CONTROL && u >= 0x80 && u <= 0x9F) return '?';
    return c;
}

// The length of the valid UTF-8 sequence of two to four bytes that starts
// at p and has at most left bytes; 0 when none starts there. Valid: no
// overlong form, no surrogate, nothing above U+10FFFF. Reads no byte past
// the first one that does not fit, a NUL included.
int utf8Length(const unsigned char *p, int left) {
    unsigned char lead = p[0];
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    int length;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (left < length) return 0;
    for (int k = 1; k < length; k++) {
        if (p[k] < low || p[k] > high) return 0;
        low = 0x80;
        high = 0xBF;
    }
    return length;
}

} // namespace

char harmlessChar(char c) { return harmlessCharFor(PLATFORM_RAW_C1, c); }

int harmlessText(const char *in, int inLength, char *out, int outSize) {
    return harmlessTextFor(PLATFORM_RAW_C1, in, inLength, out, outSize);
}

int harmlessTextFor(RawC1 rawC1, const char *in, int inLength, char *out, int outSize) {
    if (outSize <= 0) return 0;
    int n = 0;
    for (int i = 0; i < inLength && in[i] != '\0' && n < outSize - 1; i++) {
        unsigned char u = (unsigned char)in[i];
        if (u == UTF8_C1_LEAD) {
            bool last = i + 1 >= inLength || in[i + 1] == '\0';
            unsigned char next = last ? 0 : (unsigned char)in[i + 1];
            bool c1 = !last && next >= 0x80 && next <= 0x9F;
            // A lead byte without its second byte, here or in out, is shown as '?'.
            if (last || c1 || n + 2 > outSize - 1) {
                out[n++] = '?';
                i += c1 ? 1 : 0;
                continue;
            }
        }
        // A valid sequence that fits is copied whole: its bytes 0x80 to
        // 0x9F are no C1 controls.
        int length = utf8Length((const unsigned char *)in + i, inLength - i);
        if (length > 1 && n + length <= outSize - 1) {
            memcpy(out + n, in + i, (size_t)length);
            n += length;
            i += length - 1;
            continue;
        }
        out[n++] = harmlessCharFor(rawC1, in[i]);
    }
    out[n] = '\0';
    return n;
}
