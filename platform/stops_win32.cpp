// Stops on Windows: Ctrl+C, Ctrl+Break, a closing console, log-off and
// shut-down arrive as console control events; what they do inside a
// protected section is interrupts.h's rule.
#include "stops.h"
#include "awake.h"
#include "console_start.h"
#include "hang_watch.h"
#include "interrupts.h"
#include "last_line.h"
#include "stop_notice.h"

#include <windows.h>

namespace {

// The exit status of a process ended by Ctrl+C or a closing console.
const UINT STATUS_INTERRUPTED = 0xC000013A;
const int WAIT_STEP_MS = 10;
// Past the bound on a hung call nothing more ends the process here: a closed
// console, a log-off or a shut-down ends it within about 5 s by the system.
const HangEnd HANG_END = {nullptr, nullptr};

// Runs on a thread of its own that the system starts for each event.
BOOL WINAPI onControlEvent(DWORD event) {
    switch (onConsoleEvent((int)event, (unsigned)GetTickCount64())) {
    case EVENT_PASS_ON: return FALSE;
    case EVENT_END_NOW: ExitProcess(STATUS_INTERRUPTED);
    case EVENT_CUT: {
        // A library call that never returns: the operator chose to cut it.
        // Nothing may wait on that call, so no exit handlers run.
        writeLastLine({"\n", CUT_LINE, "\n"});
        TerminateProcess(GetCurrentProcess(), STATUS_INTERRUPTED);
        return TRUE;
    }
    case EVENT_HANDLED: showStopNotice(); return TRUE;
    case EVENT_WAIT:
        // The system ends the process when this returns; the section's end
        // ends it sooner.
        showStopNotice();
        for (int waited = 0; waited < CLOSE_WAIT_MS && inSection(); waited += WAIT_STEP_MS)
            Sleep(WAIT_STEP_MS);
        return TRUE;
    }
    return FALSE;
}

} // namespace

void startStops(void) {
    // Ctrl+C ignored by whoever started us would never reach the handler.
    SetConsoleCtrlHandler(nullptr, FALSE);
    SetConsoleCtrlHandler(onControlEvent, TRUE);
}

void beginProtected(const char *notice) {
    setStopNotice(notice);
    hangWatchAtBegin(HANG_END);
    awakeAtBegin(PLATFORM_AWAKE_HOLD);
    enterSection();
}

bool stopRequested(void) { return recordedStop() != 0; }

bool leaveProtected(void) {
    bool stopped = leaveSection().stop != 0;
    hangWatchAtLeave();
    awakeAtLeave(PLATFORM_AWAKE_HOLD);
    if (!stopped) return false;
    showStopNotice();
    ExitProcess(STATUS_INTERRUPTED);
}
