#include "harmless_text.h"

namespace {

const unsigned char UTF8_C1_LEAD = 0xC2;

} // namespace

char harmlessChar(char c) {
    unsigned char u = (unsigned char)c;
    return u < 32 || u == 127 ? '?' : c;
}

int harmlessText(const char *in, int inLength, char *out, int outSize) {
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
        out[n++] = harmlessChar(in[i]);
    }
    out[n] = '\0';
    return n;
}
