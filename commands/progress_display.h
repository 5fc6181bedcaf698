// The interface update's progress on standard error: on a terminal a bar
// with the percentage, the time so far and the device's MAC address, drawn
// again in place; elsewhere one line at each further ten percent. Nothing
// is drawn once an interrupt has come.
#ifndef LANFLASH_PROGRESS_DISPLAY_H
#define LANFLASH_PROGRESS_DISPLAY_H

#include <mutex>
#include <string>

class ProgressDisplay {
  public:
    ProgressDisplay(const std::string &mac, bool terminal, long long startMs)
        : mac_(mac), terminal_(terminal), startMs_(startMs) {}

    // A progress value as the library gave it.
    void show(int percent);

    // Ends a bar's line; nothing more is drawn after it.
    void end();

  private:
    std::string line(int percent, long long elapsedMs) const;

    std::mutex lock_;
    const std::string mac_;
    const bool terminal_;
    const long long startMs_;
    int lastTen_ = -1;    // lines: the last ten percent written
    std::string lastBar_; // the bar: what stands on the line now
    bool ended_ = false;
};

#endif
