// Windows: a 1 ms timer while fine timing is asked for.
#include "clock.h"

#include <windows.h>

#include <mmsystem.h>

void beginFineTiming(void) { timeBeginPeriod(1); }

void endFineTiming(void) { timeEndPeriod(1); }
