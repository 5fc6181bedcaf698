/*
 * Turns the variable's text into the hang bound and puts that bound into words; hangLine builds on
 * boundInWords, so the message names the bound in its largest whole unit.
 */
#include "hang_limit.h"

#include <cstdio>

const char *const HANG_LIMIT_VARIABLE = "LANFLASH_HANG_LIMIT_S";

int hangLimitSeconds(const char *text) {
    if (text == nullptr || *text == '\0') return HANG_LIMIT_DEFAULT_S;
    long seconds = 0;
    for (const char *p = text; *p != '\0'; p++) {
        if (*p < '0' || *p > '9') return HANG_LIMIT_DEFAULT_S;
        seconds = seconds * 10 + (*p - '0');
        // Checked after every digit, so a long run of digits stops at 86401 instead of
        // overflowing.
        if (seconds > HANG_LIMIT_MAX_S) return HANG_LIMIT_DEFAULT_S;
    }
    // "0" and "000" both give 0 and so the default.
    return seconds >= 1 ? (int)seconds : HANG_LIMIT_DEFAULT_S;
}

int boundInWords(char *out, int size, int seconds) {
    if (size <= 0) return 0;
    const char *unit = "second";
    int count = seconds;
    // For example, 7200 gives "2 hours", 120 gives "2 minutes", 90 gives "90 seconds" and 0 gives
    // "0 seconds".
    if (seconds > 0 && seconds % 3600 == 0) {
        unit = "hour";
        count = seconds / 3600;
    } else if (seconds > 0 && seconds % 60 == 0) {
        unit = "minute";
        count = seconds / 60;
    }
    int n = snprintf(out, (size_t)size, "%d %s%s", count, unit, count == 1 ? "" : "s");
    // snprintf returns the length it would have written, so the result is cut to size - 1 when the
    // text did not fit.
    return n < 0 ? 0 : n < size ? n : size - 1;
}

int hangLine(char *out, int size, int seconds) {
    if (size <= 0) return 0;
    char words[32];
    boundInWords(words, sizeof words, seconds);
    int n = snprintf(out, (size_t)size,
                     "The device has not answered for %s; the machine may sleep again. lanflash "
                     "still waits for it.",
                     words);
    return n < 0 ? 0 : n < size ? n : size - 1;
}
