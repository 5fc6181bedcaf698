// How long one client library call inside a protected section may go
// unanswered before the machine is let sleep again: a device unplugged in
// the middle of a write would otherwise hold the stay-awake lock for ever.
// The bound comes from LANFLASH_HANG_LIMIT_S, for sites whose devices are
// slower and for tests. Free of platform code.
#ifndef LANFLASH_HANG_LIMIT_H
#define LANFLASH_HANG_LIMIT_H

extern const char *const HANG_LIMIT_VARIABLE; // "LANFLASH_HANG_LIMIT_S"
const int HANG_LIMIT_DEFAULT_S = 15 * 60;
const int HANG_LIMIT_MAX_S = 24 * 60 * 60;

// The bound in seconds from the variable's text: whole seconds in decimal
// digits alone, from 1 to HANG_LIMIT_MAX_S. Anything else (no variable, an
// empty text, 0, a sign, blanks, a unit, a fraction, more than a day) gives
// HANG_LIMIT_DEFAULT_S.
int hangLimitSeconds(const char *text);

// The bound in words into out (size bytes, NUL-terminated, cut to fit):
// "15 minutes", "2 seconds", "1 hour"; the largest unit that divides it.
// Returns the length without the NUL.
int boundInWords(char *out, int size, int seconds);

// The line shown once the bound has passed, without line ends, into out as
// boundInWords does: "The device has not answered for 15 minutes; ...".
int hangLine(char *out, int size, int seconds);

#endif
