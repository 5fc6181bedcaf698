// Keeping the machine awake through a protected section: a laptop that
// suspends or a workstation that shuts down cuts a device write as surely as
// kill -9. The rule is here, free of platform; the hold itself is the
// platform's (awake_posix.cpp, awake_win32.cpp). Only the protected sections
// (stops_*.cpp) and the watch over a hung call in one (hang_watch.cpp) use
// this.
#ifndef LANFLASH_AWAKE_H
#define LANFLASH_AWAKE_H

// What a platform does to keep the machine from sleeping and shutting down,
// and to let it again. Neither may fail, delay or print: without a way to
// hold, the section goes on unheld. release may be called from another
// thread than take.
struct AwakeHold {
    void (*take)(void);
    void (*release)(void);
};

// This platform's hold.
extern const AwakeHold PLATFORM_AWAKE_HOLD;

// beginProtected calls this before the section starts: the section's first
// begin takes the hold, a begin that only changes the notice does not.
void awakeAtBegin(const AwakeHold &hold);

// leaveProtected calls this, once it has left the section, before anything
// that may end the process: the hold taken at the section's start goes
// back, once; inside a held section (holdSection) it stays.
void awakeAtLeave(const AwakeHold &hold);

// The hold goes back now, inside the section, from any thread: a library
// call has not answered for too long (hang_limit.h). The section's leave
// then gives back nothing more, and its begins take nothing; the next
// section takes the hold afresh.
void awakeGiveBack(const AwakeHold &hold);

#endif
