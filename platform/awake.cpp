#include "awake.h"
#include "interrupts.h"

#include <mutex>

namespace {

// The thread that runs the sections begins and leaves them; the hang watch
// may give the hold back from a thread of its own.
enum HoldState {
    OUTSIDE,    // no section
    HELD,       // in a section, the hold taken
    GIVEN_BACK, // in a section, the hold given back before its end
};

std::mutex g_lock;
HoldState g_state = OUTSIDE; // under g_lock

} // namespace

void awakeAtBegin(const AwakeHold &hold) {
    std::lock_guard<std::mutex> locked(g_lock);
    if (g_state != OUTSIDE) return;
    g_state = HELD;
    hold.take();
}

void awakeAtLeave(const AwakeHold &hold) {
    // A held run of writes stays awake from its first write to its end.
    if (inSection()) return;
    std::lock_guard<std::mutex> locked(g_lock);
    HoldState was = g_state;
    g_state = OUTSIDE;
    if (was == HELD) hold.release();
}

void awakeGiveBack(const AwakeHold &hold) {
    std::lock_guard<std::mutex> locked(g_lock);
    if (g_state != HELD) return;
    g_state = GIVEN_BACK;
    hold.release();
}
