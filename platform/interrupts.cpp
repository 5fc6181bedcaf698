#include "interrupts.h"

#include <atomic>

namespace {

static_assert(ATOMIC_INT_LOCK_FREE == 2, "signal handlers need lock-free atomics");

// One word, so that recording a stop and leaving the section cannot cross:
// bit 0 inside a section, bit 1 a held-back suspend, bit 2 the section is
// held, bits 8-15 the stop.
const unsigned INSIDE = 1u;
const unsigned SUSPEND = 2u;
const unsigned HELD = 4u;
const int STOP_SHIFT = 8;
const unsigned STOP_MASK = 0xFFu << STOP_SHIFT;

std::atomic<unsigned> g_state{0};

// The further stops of the current section: how many came, and when the
// latest CUT_STOPS came, by their number modulo CUT_STOPS.
std::atomic<unsigned> g_further{0};
std::atomic<unsigned> g_furtherAt[CUT_STOPS];

// A further stop at nowMs: true when it is the last of CUT_STOPS within
// the window. Two handlers at once may miscount by one; neither is lost.
bool cutsTheWrite(unsigned nowMs) {
    unsigned n = g_further.fetch_add(1);
    g_furtherAt[n % CUT_STOPS].store(nowMs);
    if (n + 1 < (unsigned)CUT_STOPS) return false;
    unsigned first = g_furtherAt[(n + 1) % CUT_STOPS].load();
    return nowMs - first <= CUT_WINDOW_MS; // unsigned: a wrapped clock still subtracts right
}

InterruptAction record(int code, unsigned nowMs, bool counts) {
    unsigned stop = ((unsigned)code & 0xFFu) << STOP_SHIFT;
    unsigned state = g_state.load();
    do {
        if (!(state & INSIDE)) return END_NOW;
        if (state & STOP_MASK) return counts && cutsTheWrite(nowMs) ? END_CUT : STOP_REPEATED;
    } while (!g_state.compare_exchange_weak(state, state | stop));
    return STOP_RECORDED;
}

} // namespace

const char *const CUT_HINT =
    "Ctrl+C three more times within 2 seconds ends lanflash at once; the device may then be "
    "half-written.";
const char *const CUT_LINE =
    "lanflash: ended at once; the write was cut, the device may be half-written.";

InterruptAction onStop(int code, unsigned nowMs) { return record(code, nowMs, true); }

InterruptAction onSuspend(void) {
    unsigned state = g_state.load();
    do {
        if (!(state & INSIDE)) return SUSPEND_NOW;
    } while (!g_state.compare_exchange_weak(state, state | SUSPEND));
    return SUSPEND_LATER;
}

void enterSection(void) {
    // A new section counts its own further stops; entering again keeps them.
    if (!(g_state.fetch_or(INSIDE) & INSIDE)) g_further.store(0);
}

bool inSection(void) { return (g_state.load() & INSIDE) != 0; }

int recordedStop(void) { return (int)((g_state.load() & STOP_MASK) >> STOP_SHIFT); }

void holdSection(void) {
    enterSection();
    g_state.fetch_or(HELD);
}

void releaseHold(void) { g_state.fetch_and(~HELD); }

SectionEnd leaveSection(void) {
    // Only the thread that runs the sections holds, releases and leaves them.
    if (g_state.load() & HELD) return SectionEnd{0, false};
    unsigned state = g_state.exchange(0);
    return SectionEnd{(int)((state & STOP_MASK) >> STOP_SHIFT), (state & SUSPEND) != 0};
}

EventReply onConsoleEvent(int event, unsigned nowMs) {
    bool closing = event == EVENT_CLOSE || event == EVENT_LOGOFF || event == EVENT_SHUTDOWN;
    if (!closing && event != EVENT_CTRL_C && event != EVENT_CTRL_BREAK) return EVENT_PASS_ON;
    InterruptAction action = record(event + 1, nowMs, !closing);
    if (action == END_NOW) return EVENT_END_NOW;
    if (action == END_CUT) return EVENT_CUT;
    return closing ? EVENT_WAIT : EVENT_HANDLED;
}
