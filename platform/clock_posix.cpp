// POSIX systems: sleeps of a few milliseconds last what they ask for
// already.
#include "clock.h"

void beginFineTiming(void) {}

void endFineTiming(void) {}
