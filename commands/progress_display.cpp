// The interface update's progress on standard error.
#include "progress_display.h"

#include "../console/console.h"

#include <cstdio>

namespace {

const int BAR_WIDTH = 20;

void write(const std::string &text) {
    fwrite(text.data(), 1, text.size(), stderr);
    fflush(stderr);
}

} // namespace

std::string ProgressDisplay::line(int percent, long long elapsedMs) const {
    int filled = percent < 0 ? 0 : percent > 100 ? BAR_WIDTH : percent * BAR_WIDTH / 100;
    long long seconds = elapsedMs / 1000;
    char text[96];
    if (terminal_)
        snprintf(text, sizeof text, "[%s%s] %3d%%  %lld:%02lld  %s",
                 std::string((size_t)filled, '#').c_str(),
                 std::string((size_t)(BAR_WIDTH - filled), '.').c_str(), percent, seconds / 60,
                 seconds % 60, mac_.c_str());
    else
        snprintf(text, sizeof text, "%s %3d%%  %lld:%02lld", mac_.c_str(), percent, seconds / 60,
                 seconds % 60);
    return text;
}

void ProgressDisplay::show(int percent) {
    std::lock_guard<std::mutex> hold(lock_);
    if (ended_) return;
    if (stopRequested()) {
        // The interrupt's notice stands below the bar; nothing is drawn over
        // it or after it.
        ended_ = true;
        return;
    }
    std::string now = line(percent, monotonicMs() - startMs_);
    if (terminal_) {
        // Drawn again only when it changed: the monitor asks 100 times a second.
        if (now != lastBar_) write("\r" + now);
        lastBar_ = now;
        return;
    }
    if (percent < 0 || percent / 10 <= lastTen_) return;
    lastTen_ = percent > 100 ? 10 : percent / 10;
    write(now + "\n");
}

void ProgressDisplay::end() {
    std::lock_guard<std::mutex> hold(lock_);
    if (ended_) return;
    ended_ = true;
    if (terminal_ && !lastBar_.empty()) write("\n");
}
