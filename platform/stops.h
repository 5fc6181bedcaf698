// Stops: interrupts (Ctrl+C, a terminate or hang-up signal, a closing
// console) and suspends (Ctrl+Z), and the protected sections that they must
// not cut. What a stop does when is the rule in interrupts.h; this is where
// the platform delivers it.
#ifndef LANFLASH_STOPS_H
#define LANFLASH_STOPS_H

// A protected section: a device write that an interrupt must not cut.
// Between beginProtected and leaveProtected, Ctrl+C, a terminate or hang-up
// signal or a closing console only records a stop request, and the first one
// shows notice to the operator on a line of its own; Ctrl+Z waits for the
// section's end. Calling beginProtected inside the section changes the
// notice. Outside a section an interrupt ends the process at once.
void beginProtected(const char *notice);

// A run of device writes held as one protected section (a batch of
// devices): from holdProtected to releaseProtected, a stop is recorded
// whenever it comes; each device write's own beginProtected only changes
// the notice, and its leaveProtected neither ends the process nor leaves the
// section, so the run can finish the write under way, start no further one
// and end by the stop at releaseProtected, which leaves as leaveProtected
// does. holdProtected inside the hold changes the notice back.
void holdProtected(const char *notice);
bool releaseProtected(void);

// Chooses the section's notice when it is shown, from how things stand
// then: choose returns the text, or null for the notice that beginProtected
// gave. It runs on an ordinary thread, never in a signal handler, and may
// wait a little. beginProtected clears it.
void chooseStopNotice(const char *(*choose)(void));

// True when a stop was requested inside the current section. A wait for a
// key (pauseForKey) ends at a stop request.
bool stopRequested(void);

// Leaves the section. If a stop was requested inside it, the process ends
// here as that interrupt would have ended it (terminal restored), and the
// call does not return; a console that cannot end the process returns true
// instead, and the caller returns. A held-back Ctrl+Z suspends now.
bool leaveProtected(void);

#endif
