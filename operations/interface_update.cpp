// The interface firmware update: the blocking library call on the calling
// thread, and a monitor thread that polls the progress and carries the
// abort request to the library.
#include "interface_update.h"

#include "../common/library_calls.h"
#include "../common/shared_state.h"
#include "../platform/clock.h"
#include "../platform/stops.h"

#include <atomic>
#include <cstring>
#include <system_error>
#include <thread>

namespace {

const int POLL_MS = 10;
const int END_WAIT_PASSES = 100;
const int STILL_ACTIVE = 259; // exit state of a monitor that has not ended
const int CONSOLE_LEAVE_WAIT_MS = 1000;
const int MONITOR_SLOTS = 4;
const int MAC_SIZE = 20;
const char *const STOP_NOTICE =
    "Interrupted: stopping the update; lanflash ends when the interface has finished.";
const char *const FINISH_NOTICE =
    "Interrupted: lanflash ends when the interface has finished its update.";
const char *const STUCK_NOTICE =
    "Interrupted: the update cannot be stopped: the library does not answer; lanflash ends when "
    "the interface has finished.";
// A progress query answers at once; one that has not come back after this
// long is stuck.
const int STUCK_AFTER_MS = 500;
const char *const NO_MONITOR_NOTICE =
    "Interrupted: the update cannot be stopped (no progress monitor runs); lanflash ends when "
    "the interface has finished.";

// A monitor's life. A stopped monitor that is stuck in a library call is
// abandoned; it frees its slot itself if the call ever returns.
enum Life { FREE, RUNNING, EXITED, ABANDONED };
// Where a monitor is. Once stopped, it enters neither the front end's
// callbacks nor the library.
enum Phase { IDLE, IN_CONSOLE, IN_LIBRARY, STOPPED };

struct MonitorSlot {
    std::atomic<int> life{FREE};
    std::atomic<int> phase{IDLE};
    std::atomic<bool> abortAsked{false}; // the front end or a stop asked
    std::atomic<bool> abortSent{false};  // the abort request came back from the library
    std::atomic<long long> librarySince{0}; // when the call it is in began; 0: in none
    const UpdateWatch *watch = nullptr;
    std::thread thread;
};

MonitorSlot g_monitors[MONITOR_SLOTS];
// The monitor of the update under way, for the notice of a stop.
std::atomic<MonitorSlot *> g_watched{nullptr};

// Runs step inside the front end or the library unless the monitor is
// stopped. False when it was stopped before or during the step.
template <typename Step> bool guarded(MonitorSlot &slot, int where, Step step) {
    int idle = IDLE;
    if (!slot.phase.compare_exchange_strong(idle, where)) return false;
    step();
    int inside = where;
    return slot.phase.compare_exchange_strong(inside, IDLE);
}

// A library call of the monitor, stamped so that a stop's notice can tell
// whether it is stuck there.
template <typename Call> bool inLibrary(MonitorSlot &slot, Call call) {
    return guarded(slot, IN_LIBRARY, [&] {
        slot.librarySince.store(monotonicMs() | 1);
        call();
        slot.librarySince.store(0);
    });
}

void runMonitor(MonitorSlot &slot) {
    const UpdateWatch &watch = *slot.watch;
    if (!guarded(slot, IN_CONSOLE, [&] {
            if (watch.monitorStarted) watch.monitorStarted(watch.context);
        }))
        return;
    bool done = false;
    while (!done) {
        sleepMs(POLL_MS);
        bool abort = false;
        if (!guarded(slot, IN_CONSOLE, [&] {
                abort = watch.abortWanted != nullptr && watch.abortWanted(watch.context);
                abort = abort || (!watch.finishOnStop && stopRequested());
            }))
            return;
        if (abort) {
            done = true;
            slot.abortAsked.store(true);
            if (!inLibrary(slot, [&] {
                    library::s_updState(1);
                    slot.abortSent.store(true);
                }))
                return;
        }
        int progress = 0;
        if (!inLibrary(slot, [&] { progress = library::s_updState(0); })) return;
        if (progress > 99 || progress < 0) done = true;
        if (!guarded(slot, IN_CONSOLE, [&] {
                if (watch.progress) watch.progress(watch.context, progress);
            }))
            return;
    }
    guarded(slot, IN_CONSOLE, [&] {
        if (watch.monitorEnded) watch.monitorEnded(watch.context);
    });
}

void progressMonitor(MonitorSlot *slot) {
    runMonitor(*slot);
    // The very last step: the exit state says the monitor has ended.
    int running = RUNNING;
    if (!slot->life.compare_exchange_strong(running, EXITED)) slot->life.store(FREE);
}

// Null when the thread did not start.
MonitorSlot *startMonitor(const UpdateWatch &watch) {
    for (MonitorSlot &slot : g_monitors) {
        int free = FREE;
        if (!slot.life.compare_exchange_strong(free, RUNNING)) continue;
        slot.phase.store(IDLE);
        slot.abortAsked.store(false);
        slot.abortSent.store(false);
        slot.librarySince.store(0);
        slot.watch = &watch;
        try {
            slot.thread = std::thread(progressMonitor, &slot);
        } catch (const std::system_error &) {
            slot.life.store(FREE);
            return nullptr;
        }
        return &slot;
    }
    return nullptr; // every slot held by a monitor stuck in the library
}

int exitState(const MonitorSlot *monitor) {
    if (monitor == nullptr || monitor->life.load() == RUNNING) return STILL_ACTIVE;
    return 0;
}

// Stops a monitor that is still running after the end wait, without
// forced termination: it touches neither front end nor library again.
void stopMonitor(MonitorSlot &monitor) {
    if (monitor.phase.exchange(STOPPED) == IN_CONSOLE) {
        // The front end's steps are short; let it finish the one it is in.
        for (int waited = 0; waited < CONSOLE_LEAVE_WAIT_MS && exitState(&monitor) == STILL_ACTIVE;
             waited++)
            sleepMs(1);
    }
    if (exitState(&monitor) != STILL_ACTIVE) {
        monitor.thread.join();
        monitor.life.store(FREE);
        return;
    }
    // Asleep, or inside a library call that may never return.
    monitor.thread.detach();
    int running = RUNNING;
    if (!monitor.life.compare_exchange_strong(running, ABANDONED)) monitor.life.store(FREE);
}

// Waits at most END_WAIT_PASSES x POLL_MS for the monitor, then stops it.
// Each sleep may overshoot a little; the clock keeps the whole wait within
// its second. True when the monitor had to be stopped.
bool endMonitor(MonitorSlot *monitor) {
    const long long deadline = monotonicMs() + END_WAIT_PASSES * POLL_MS;
    int state = STILL_ACTIVE;
    for (int pass = 0; pass < END_WAIT_PASSES; pass++) {
        state = exitState(monitor);
        if (state != STILL_ACTIVE || monotonicMs() >= deadline) break;
        sleepMs(POLL_MS);
    }
    if (monitor == nullptr) return false;
    if (state == STILL_ACTIVE) {
        stopMonitor(*monitor);
        return true;
    }
    monitor->thread.join();
    monitor->life.store(FREE);
    return false;
}

// The notice of a stop, chosen when it is shown: an abort cannot reach an
// update whose monitor is stuck in the library. A call in progress gets
// until STUCK_AFTER_MS after its start to come back.
const char *noticeNow() {
    MonitorSlot *monitor = g_watched.load();
    if (monitor == nullptr) return nullptr;
    for (;;) {
        long long since = monitor->librarySince.load();
        if (since == 0) return nullptr;
        if (monotonicMs() - since >= STUCK_AFTER_MS) return STUCK_NOTICE;
        sleepMs(POLL_MS);
    }
}

// Codes the library gives for a request it refused before anything was
// sent to the device: a malformed MAC or IP, or no firmware file.
bool refusedBeforeWriting(int result) { return result == -1 || result == -2 || result == -5; }

const char *const RESULT_TEXTS[8] = {
    "Empty or wrong formatted remote MAC", // -1
    "Empty or wrong formatted IP",         // -2
    "Windows Winsock-Error",               // -3
    "Update aborted by user",              // -4
    "empty path to .bin",                  // -5
    "Windows Winsock-Error",               // -6
    "Windows Winsock-Error",               // -7
    "Windows Winsock-Error",               // -8
};

} // namespace

const char *updateResultText(int result) {
    return result >= -8 && result <= -1 ? RESULT_TEXTS[-result - 1] : nullptr;
}

UpdateOutcome runInterfaceUpdate(const char *mac, const char *ip, const char *firmwarePath,
                                 const UpdateWatch &watch) {
    // From here until the monitor has ended an interrupt cannot cut the
    // update: it aborts it (or lets it finish, finishOnStop), and the tool
    // ends once the interface is done.
    beginProtected(watch.finishOnStop ? FINISH_NOTICE : STOP_NOTICE);
    beginFineTiming();
    MonitorSlot *monitor = startMonitor(watch);
    g_watched.store(monitor);
    if (monitor == nullptr) {
        if (!watch.finishOnStop) beginProtected(NO_MONITOR_NOTICE);
        if (watch.noMonitor) watch.noMonitor(watch.context);
    } else if (!watch.finishOnStop) {
        chooseStopNotice(noticeNow);
    }
    // The library gets copies, never the caller's buffers themselves.
    char macCopy[MAC_SIZE];
    char ipCopy[TEMP_IP_SIZE];
    memset(macCopy, 0, sizeof macCopy);
    memset(ipCopy, 0, sizeof ipCopy);
    strncpy(macCopy, mac, sizeof macCopy - 1);
    strncpy(ipCopy, ip, sizeof ipCopy - 1);
    UpdateOutcome outcome;
    memset(&outcome, 0, sizeof outcome);
    outcome.result = library::s_updInterface(macCopy, ipCopy, firmwarePath);
    if (watch.returned) watch.returned(watch.context, outcome.result);
    outcome.hadMonitor = monitor != nullptr;
    outcome.monitorStuck = endMonitor(monitor);
    endFineTiming();
    outcome.abortAsked = (!watch.finishOnStop && stopRequested()) ||
                         (monitor != nullptr && monitor->abortAsked.load());
    outcome.abortSent = monitor != nullptr && monitor->abortSent.load();
    outcome.mayBeHalfWritten = outcome.result != 0 && !refusedBeforeWriting(outcome.result);
    if (watch.ended) watch.ended(watch.context, outcome);
    outcome.stopPending = leaveProtected();
    g_watched.store(nullptr);
    return outcome;
}
