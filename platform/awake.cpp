#include "awake.h"
#include "interrupts.h"

namespace {

// Only the thread that runs the sections begins and leaves them.
bool g_held = false;

} // namespace

void awakeAtBegin(const AwakeHold &hold) {
    if (g_held) return;
    g_held = true;
    hold.take();
}

void awakeAtLeave(const AwakeHold &hold) {
    // A held run of writes stays awake from its first write to its end.
    if (!g_held || inSection()) return;
    g_held = false;
    hold.release();
}
