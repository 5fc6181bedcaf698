/*
 * Keeps the protected-section state in one atomic word that signal and console-event handlers
 * change by compare-and-swap. A stop or suspend therefore either lands inside a section or is told
 * to act at once. Only the first stop's code is kept, and leaveSection clears the word while
 * handing back what was recorded.
 */
#include "interrupts.h"

#include <atomic>

namespace {

static_assert(ATOMIC_INT_LOCK_FREE == 2, "signal handlers need lock-free atomics");

// One word, so that recording a stop and leaving the section cannot cross:
// bit 0 inside a section, bit 1 a held-back suspend, bits 8-15 the stop.
const unsigned INSIDE = 1u;
const unsigned SUSPEND = 2u;
const int STOP_SHIFT = 8;
const unsigned STOP_MASK = 0xFFu << STOP_SHIFT;

std::atomic<unsigned> g_state{0};

} // namespace

InterruptAction onStop(int code) {
    // Only the code's low byte is kept, and a low byte of 0 leaves the stop field empty;
    // onConsoleEvent passes event + 1.
    unsigned stop = ((unsigned)code & 0xFFu) << STOP_SHIFT;
    unsigned state = g_state.load();
    do {
        if (!(state & INSIDE)) return END_NOW;
        // The first stop wins: a later one leaves its code in place.
        if (state & STOP_MASK) return STOP_REPEATED;
    } while (!g_state.compare_exchange_weak(state, state | stop));
    return STOP_RECORDED;
}

InterruptAction onSuspend(void) {
    unsigned state = g_state.load();
    do {
        if (!(state & INSIDE)) return SUSPEND_NOW;
    } while (!g_state.compare_exchange_weak(state, state | SUSPEND));
    return SUSPEND_LATER;
}

void enterSection(void) { g_state.fetch_or(INSIDE); }

bool inSection(void) { return (g_state.load() & INSIDE) != 0; }

int recordedStop(void) { return (int)((g_state.load() & STOP_MASK) >> STOP_SHIFT); }

SectionEnd leaveSection(void) {
    // The read and the clearing happen in one step, so a stop that arrives just after it finds no
    // section and gets END_NOW.
    unsigned state = g_state.exchange(0);
    return SectionEnd{(int)((state & STOP_MASK) >> STOP_SHIFT), (state & SUSPEND) != 0};
}

EventReply onConsoleEvent(int event) {
    bool closing = event == EVENT_CLOSE || event == EVENT_LOGOFF || event == EVENT_SHUTDOWN;
    if (!closing && event != EVENT_CTRL_C && event != EVENT_CTRL_BREAK) return EVENT_PASS_ON;
    if (onStop(event + 1) == END_NOW) return EVENT_END_NOW;
    // A closing console is answered with EVENT_WAIT inside a section, Ctrl+C and Ctrl+Break with
    // EVENT_HANDLED.
    return closing ? EVENT_WAIT : EVENT_HANDLED;
}
