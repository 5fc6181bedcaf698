/*
 * Builds the crash line in the caller's buffer by appending fixed texts and digits through a
 * cursor that stops one byte short of the end. No formatted output or allocation is used, so the
 * result is always NUL-terminated and cut to fit.
 */
#include "crash_line.h"

namespace {

struct Line {
    char *out;
    int size;
    int used;
};

void put(Line &line, const char *text) {
    // Stops at size - 1 so that one byte stays for the NUL; any text past it is dropped without
    // notice.
    for (; *text != '\0' && line.used < line.size - 1; text++) line.out[line.used++] = *text;
}

void putNumber(Line &line, unsigned long value, unsigned base) {
    char digits[24];
    int n = 0;
    // Digits come out lowest first and are reversed below. For example, 26 in base 16 gives 'A',
    // then '1', which reverses to "1A". The do-while makes 0 give "0".
    do {
        digits[n++] = "0123456789ABCDEF"[value % base];
        value /= base;
    } while (value != 0 && n < (int)sizeof digits);
    char text[sizeof digits + 1];
    for (int i = 0; i < n; i++) text[i] = digits[n - 1 - i];
    text[n] = '\0';
    put(line, text);
}

} // namespace

int crashLine(char *out, int size, const char *call, CrashKind kind, unsigned long code,
              bool writing) {
    // With no byte for the NUL, nothing is written at all.
    if (size <= 0) return 0;
    Line line = {out, size, 0};
    if (call != nullptr) {
        put(line, "\nlanflash: the client library crashed in ");
        put(line, call);
        put(line, " (");
    } else {
        put(line, "\nlanflash: crashed outside the client library (");
    }
    if (kind == CRASH_SIGNAL) {
        put(line, "signal ");
        putNumber(line, code, 10);
    } else {
        put(line, "exception 0x");
        putNumber(line, code, 16);
    }
    put(line, ")");
    if (writing) put(line, "; the device may be half-written");
    put(line, "\n");
    out[line.used] = '\0';
    return line.used;
}
