// The notice of a protected section, the same on every platform.
#include "stop_notice.h"

#include "console.h"
#include "interrupts.h"

#include <atomic>
#include <mutex>

namespace {

std::atomic<const char *> g_notice{nullptr};
std::mutex g_noticeLock;
bool g_noticeShown = false; // under g_noticeLock

} // namespace

void setStopNotice(const char *notice) { g_notice.store(notice); }

void showStopNotice(void) {
    const char *notice = g_notice.load();
    std::lock_guard<std::mutex> hold(g_noticeLock);
    if (g_noticeShown || notice == nullptr) return;
    g_noticeShown = true;
    conPrintf("\n%s\n%s\n", notice, CUT_HINT);
}
