// The watch over a client library call that hangs inside a protected
// section. Once the main thread's call in progress has gone unanswered for
// the bound (hang_limit.h), the stay-awake hold goes back and the screen
// says so, once a section; the write is not cut, and the operator may still
// wait or cut it. Where the terminal is gone, no one is left to cut it: the
// process then ends as a cut does. The watch is a thread of its own, started
// by the run's first section; it sleeps outside sections and looks once a
// second inside one. Free of platform code: the stops files feed it.
// Private to platform/.
#ifndef LANFLASH_HANG_WATCH_H
#define LANFLASH_HANG_WATCH_H

// What the platform's stops do past the bound when the terminal is gone.
// Either may be nullptr where the platform has no such case.
struct HangEnd {
    // True once a hang-up came in the current section.
    bool (*terminalGone)(void);
    // Ends the process as a cut does; does not return.
    void (*endAsCut)(void);
};

// beginProtected calls this at every begin, before the hold is taken: the
// section's first begin starts its count. The first section's end serves
// the whole run.
void hangWatchAtBegin(const HangEnd &end);

// leaveProtected calls this before the hold is given back: once it has
// returned, the watch does nothing more for the section.
void hangWatchAtLeave(void);

#endif
