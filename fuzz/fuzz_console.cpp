// A console for the fuzz targets: output goes into a fixed buffer that the
// target inspects; nothing reads keys or sleeps.
#include "fuzz_console.h"

#include "../console/console.h"

#include <cstdarg>
#include <cstdio>

char fuzzScreen[FUZZ_SCREEN_SIZE];
int fuzzScreenUsed = 0;

void fuzzScreenClear() {
    fuzzScreenUsed = 0;
    fuzzScreen[0] = '\0';
}

void conPrintf(const char *format, ...) {
    va_list args;
    va_start(args, format);
    int room = FUZZ_SCREEN_SIZE - fuzzScreenUsed;
    int n = vsnprintf(fuzzScreen + fuzzScreenUsed, (size_t)room, format, args);
    va_end(args);
    if (n > 0) fuzzScreenUsed += n < room ? n : room - 1;
}

void clearScreen(void) { fuzzScreenClear(); }
void pauseForKey(const char *) {}
bool keyAvailable(void) { return false; }
int readKey(void) { return -1; }
int readInput(int, char *, int) { return -1; }
void sleepMs(int) {}
long long monotonicMs(void) { return 0; }
