// Windows: the thread that runs a section asks for the system to stay
// awake until the section is over. This keeps idle sleep away; the waits on
// a closing console, log-off and shut-down are the stops' own.
#include "awake.h"

#include <windows.h>

namespace {

void keepSystemAwake() { SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED); }

void letSystemSleep() { SetThreadExecutionState(ES_CONTINUOUS); }

} // namespace

const AwakeHold PLATFORM_AWAKE_HOLD = {keepSystemAwake, letSystemSleep};
