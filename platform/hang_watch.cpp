#include "hang_watch.h"
#include "awake.h"
#include "clock.h"
#include "console.h"
#include "hang_limit.h"
#include "library_call.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

const int LOOK_EVERY_MS = 1000;

struct Watch {
    std::mutex lock;
    std::condition_variable woken;
    bool inside = false;  // under lock: in a section
    unsigned section = 0; // under lock: the sections begun so far
    // Set before the thread starts, read-only after.
    HangEnd end = {nullptr, nullptr};
    int limitS = HANG_LIMIT_DEFAULT_S;
};

// Never destroyed: its thread may still wait on it while the process exits.
// Only the main thread starts sections, so only it sets this.
Watch *g_watch = nullptr;

// How long the main thread's call in progress has left to the bound; a
// look's worth when there is none.
long long leftToTheBound(const Watch &watch) {
    long long since = mainThreadCallSinceMs();
    if (since < 0) return LOOK_EVERY_MS;
    return since + 1000LL * watch.limitS - monotonicMs();
}

// Under the watch's lock, inside a section whose call is over the bound.
// Ends the process where the terminal is gone; otherwise the hold goes back
// once a section, and true says the screen is to tell it.
bool actOnTheBound(Watch &watch, unsigned &givenBackIn) {
    if (watch.end.terminalGone != nullptr && watch.end.terminalGone() &&
        watch.end.endAsCut != nullptr)
        watch.end.endAsCut();
    if (givenBackIn == watch.section) return false;
    givenBackIn = watch.section;
    awakeGiveBack(PLATFORM_AWAKE_HOLD);
    return true;
}

void watchSections(Watch *watch) {
    unsigned givenBackIn = 0; // sections count from 1
    std::unique_lock<std::mutex> locked(watch->lock);
    for (;;) {
        // Outside a section nothing wakes the watch until one begins.
        watch->woken.wait(locked, [watch] { return watch->inside; });
        // Once a second, or at the bound when that comes sooner.
        long long left = leftToTheBound(*watch);
        long long waitMs = left > 0 && left < LOOK_EVERY_MS ? left : LOOK_EVERY_MS;
        watch->woken.wait_for(locked, std::chrono::milliseconds(waitMs));
        if (!watch->inside || leftToTheBound(*watch) > 0 || !actOnTheBound(*watch, givenBackIn))
            continue;
        locked.unlock();
        char line[160];
        hangLine(line, sizeof line, watch->limitS);
        conPrintf("\n%s\n", line);
        locked.lock();
    }
}

// The watch and its thread; without a thread sections run unbounded.
void startWatch(const HangEnd &end) {
    Watch *watch = new Watch;
    watch->end = end;
    watch->limitS = hangLimitSeconds(getenv(HANG_LIMIT_VARIABLE));
    g_watch = watch;
    try {
        std::thread(watchSections, watch).detach();
    } catch (const std::system_error &) {
    }
}

} // namespace

void hangWatchAtBegin(const HangEnd &end) {
    if (g_watch == nullptr) startWatch(end);
    std::lock_guard<std::mutex> locked(g_watch->lock);
    if (g_watch->inside) return;
    g_watch->inside = true;
    g_watch->section++;
    g_watch->woken.notify_one();
}

void hangWatchAtLeave(void) {
    if (g_watch == nullptr) return;
    std::lock_guard<std::mutex> locked(g_watch->lock);
    g_watch->inside = false;
}
