/*
 * Fixed screen buffer that fuzz-target console output appends to, and its reset.
 */
#ifndef LANFLASH_FUZZ_CONSOLE_H
#define LANFLASH_FUZZ_CONSOLE_H

const int FUZZ_SCREEN_SIZE = 1 << 17;
extern char fuzzScreen[FUZZ_SCREEN_SIZE];
/* conPrintf keeps this at most FUZZ_SCREEN_SIZE - 1, leaving room for the closing NUL. */
extern int fuzzScreenUsed;
void fuzzScreenClear();

#endif
