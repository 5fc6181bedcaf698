// What an interrupt means while the tool runs. Outside a protected section
// (a device write that must not be cut) it ends the process at once; inside
// one it is only recorded, and the process ends once the section is over.
// A library call that hangs would hold the section for ever: three further
// stops within CUT_WINDOW_MS end the process at once all the same, cutting
// the write. No platform code and no locks: signal handlers and console
// control handlers call these.
#ifndef LANFLASH_INTERRUPTS_H
#define LANFLASH_INTERRUPTS_H

enum InterruptAction {
    END_NOW,        // end the process by this interrupt now
    STOP_RECORDED,  // the first stop inside the section: tell the operator
    STOP_REPEATED,  // a stop was recorded before; nothing more to do
    END_CUT,        // the third further stop within CUT_WINDOW_MS: end the
                    // process by this interrupt now, cutting the write
    SUSPEND_NOW,    // suspend the process now
    SUSPEND_LATER,  // suspend it once the section is over
};

// Further stops after the recorded one that cut the write, and the time
// they must come within.
const int CUT_STOPS = 3;
const unsigned CUT_WINDOW_MS = 2000;

// What the first stop inside a section adds to the section's notice.
extern const char *const CUT_HINT;
// The last line of a process that a cut ended.
extern const char *const CUT_LINE;

// A stop request: code is the platform's number for it (a signal number,
// or a console event + 1), from 1 to 255; nowMs a clock in milliseconds
// that only moves forward (it may wrap).
InterruptAction onStop(int code, unsigned nowMs);

// A request to suspend (Ctrl+Z).
InterruptAction onSuspend(void);

void enterSection(void);
bool inSection(void);

// The code of the stop recorded in the current section; 0 when none.
int recordedStop(void);

struct SectionEnd {
    int stop;     // the recorded stop's code, 0 when none
    bool suspend; // a suspend was held back
};

// Leaves the section and says what was held back during it. A stop that
// comes after this is acted on at once, never lost.
SectionEnd leaveSection(void);

// A held section: a run of device writes (a batch of devices) kept as one
// section, so that an interrupt lets the write under way end and stops the
// run only where the run looks (recordedStop). From holdSection, which
// enters the section, to releaseHold, leaveSection keeps the section and
// what it recorded, and reports nothing held back; after releaseHold the
// next leaveSection leaves as ever.
void holdSection(void);
void releaseHold(void);

// Windows console control events, by their numbers.
const int EVENT_CTRL_C = 0;
const int EVENT_CTRL_BREAK = 1;
const int EVENT_CLOSE = 2;
const int EVENT_LOGOFF = 5;
const int EVENT_SHUTDOWN = 6;

// How long a closing console waits for a protected section to end: the
// system ends the process about 5 s after the event in any case.
const int CLOSE_WAIT_MS = 4500;

enum EventReply {
    EVENT_PASS_ON,  // not a stop: the next handler, the system's own, acts
    EVENT_END_NOW,  // end the process as interrupted
    EVENT_CUT,      // end it as interrupted now, cutting the write (END_CUT)
    EVENT_HANDLED,  // recorded; the section goes on
    EVENT_WAIT,     // recorded, and the console is closing: wait for the
                    // section to end, at most CLOSE_WAIT_MS
};

// Records a console control event as a stop and says what the handler does.
// Only Ctrl+C and Ctrl+Break count towards a cut: a closing console waits.
EventReply onConsoleEvent(int event, unsigned nowMs);

#endif
