// The notice of a protected section, the same on every platform.
#include "stop_notice.h"

#include "console.h"
#include "interrupts.h"
#include "stops.h"

#include <atomic>
#include <mutex>

namespace {

// The notice from setStopNotice; it is used when no chooser is set or the chooser returns null.
std::atomic<const char *> g_notice{nullptr};
std::atomic<const char *(*)(void)> g_choose{nullptr};
std::mutex g_noticeLock;
bool g_noticeShown = false; // under g_noticeLock

} // namespace

void setStopNotice(const char *notice) {
    g_choose.store(nullptr);
    g_notice.store(notice);
}

void chooseStopNotice(const char *(*choose)(void)) { g_choose.store(choose); }

void showStopNotice(void) {
    const char *(*choose)(void) = g_choose.load();
    // The chooser runs before the lock is taken, so it is called without g_noticeLock held.
    const char *chosen = choose != nullptr ? choose() : nullptr;
    const char *notice = chosen != nullptr ? chosen : g_notice.load();
    std::lock_guard<std::mutex> hold(g_noticeLock);
    // The first caller prints while it holds the lock; a second caller blocks until that print is
    // done, then returns without printing.
    if (g_noticeShown || notice == nullptr) return;
    g_noticeShown = true;
    conPrintf("\n%s\n%s\n", notice, CUT_HINT);
}
