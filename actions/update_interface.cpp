// Interface firmware update: the blocking library call on the main thread,
// and a monitor thread that shows the progress and turns ESC into an abort.
#include "actions.h"

#include "../common/library_calls.h"
#include "../common/shared_state.h"
#include "../common/temp_ip.h"
#include "../platform/clock.h"
#include "../platform/console.h"
#include "../platform/stops.h"

#include <atomic>
#include <cstring>
#include <system_error>
#include <thread>

namespace {

const int KEY_ESC = 27;
const int POLL_MS = 10;
const int END_WAIT_PASSES = 100;
const int STILL_ACTIVE = 259; // exit state of a monitor that has not ended
const int CONSOLE_LEAVE_WAIT_MS = 1000;
const int MONITOR_SLOTS = 4;
const char *const STOP_NOTICE =
    "Interrupted: stopping the update; lanflash ends when the interface has finished.";
const char *const NO_MONITOR_NOTICE =
    "Interrupted: the update cannot be stopped (no progress monitor runs); lanflash ends when "
    "the interface has finished.";
const char *const NO_MONITOR =
    "No progress display: the progress monitor could not be started, and ESC cannot abort "
    "this update.\n";

// A monitor's life. A stopped monitor that is stuck in a library call is
// abandoned; it frees its slot itself if the call ever returns.
enum Life { FREE, RUNNING, EXITED, ABANDONED };
// Where a monitor is. Once stopped, it enters neither console nor library.
enum Phase { IDLE, IN_CONSOLE, IN_LIBRARY, STOPPED };

struct MonitorSlot {
    std::atomic<int> life{FREE};
    std::atomic<int> phase{IDLE};
    std::atomic<bool> abortAsked{false}; // ESC or a stop seen
    std::atomic<bool> abortSent{false};  // the abort request came back from the library
    std::thread thread;
};

MonitorSlot g_monitors[MONITOR_SLOTS];

// Runs step inside the console or the library unless the monitor is
// stopped. False when it was stopped before or during the step.
template <typename Step> bool guarded(MonitorSlot &slot, int where, Step step) {
    int idle = IDLE;
    if (!slot.phase.compare_exchange_strong(idle, where)) return false;
    step();
    int inside = where;
    return slot.phase.compare_exchange_strong(inside, IDLE);
}

void runMonitor(MonitorSlot &slot) {
    if (!guarded(slot, IN_CONSOLE, [] {
            conPrintf("press <ESC> to cancel flash\n");
            conPrintf("Flash-progress:\n");
        }))
        return;
    bool done = false;
    while (!done) {
        sleepMs(POLL_MS);
        bool abort = false;
        // At most one key a cycle; any but ESC is dropped. Lower-casing
        // cannot make or unmake ESC, so only the low 8 bits are looked at.
        // An interrupt asks for the abort as ESC does.
        if (!guarded(slot, IN_CONSOLE, [&] {
                if (keyAvailable()) abort = (readKey() & 0xFF) == KEY_ESC;
                abort = abort || stopRequested();
            }))
            return;
        if (abort) {
            done = true;
            slot.abortAsked.store(true);
            if (!guarded(slot, IN_LIBRARY, [&] {
                    library::s_updState(1);
                    slot.abortSent.store(true);
                }))
                return;
        }
        int progress = 0;
        if (!guarded(slot, IN_LIBRARY, [&] { progress = library::s_updState(0); })) return;
        if (progress > 99 || progress < 0) done = true;
        if (!guarded(slot, IN_CONSOLE, [&] { conPrintf("%i%%\r", progress); })) return;
    }
    guarded(slot, IN_CONSOLE, [] { conPrintf("\n"); });
}

void progressMonitor(MonitorSlot *slot) {
    runMonitor(*slot);
    // The very last step: the exit state says the monitor has ended.
    int running = RUNNING;
    if (!slot->life.compare_exchange_strong(running, EXITED)) slot->life.store(FREE);
}

// Null when the thread did not start.
MonitorSlot *startMonitor() {
    for (MonitorSlot &slot : g_monitors) {
        int free = FREE;
        if (!slot.life.compare_exchange_strong(free, RUNNING)) continue;
        slot.phase.store(IDLE);
        slot.abortAsked.store(false);
        slot.abortSent.store(false);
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
// forced termination: it touches neither console nor library again.
void stopMonitor(MonitorSlot &monitor) {
    if (monitor.phase.exchange(STOPPED) == IN_CONSOLE) {
        // Console calls are short; let it finish the one it is in.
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

// The abort that the operator asked for (ESC, or a stop) reaches the library
// only through the monitor. When it could not, the operator is told so, and
// does not take the outcome for an aborted update.
void reportAbortNotSent(bool asked, bool sent, bool hadMonitor, bool stuck) {
    if (!asked || sent) return;
    const char *why = !hadMonitor ? "no progress monitor ran"
                      : stuck     ? "the progress monitor was stuck in a library call"
                                  : "the progress monitor ended before it came to it";
    conPrintf("The abort could not be sent to the library: %s.\n", why);
}

const char *const RESULT_LINES[8] = {
    "Empty or wrong formatted remote MAC\n", // -1
    "Empty or wrong formatted IP\n",         // -2
    "Windows Winsock-Error\n",               // -3
    "Update aborted by user\n",              // -4
    "empty path to .bin\n",                  // -5
    "Windows Winsock-Error\n",               // -6
    "Windows Winsock-Error\n",               // -7
    "Windows Winsock-Error\n",               // -8
};

void printOutcome(int result) {
    if (result == 0) {
        conPrintf("Update OK\n");
        return;
    }
    conPrintf("Update failed. Code: %i\n", result);
    if (result >= -8 && result <= -1) conPrintf("%s", RESULT_LINES[-result - 1]);
    else conPrintf("Unknown Error-Code: %i\n", result);
}

} // namespace

void updateInterfaceFirmware(void) {
    clearScreen();
    conPrintf("This will update the LAN-Interface with Firmware:\n**%s**\n\n", interfaceFirmwarePath);
    if (tempIpSet) {
        conPrintf("IP %s will be assigned to the Interface during update\n", tempIp);
    } else {
        if (!askTempIp()) {
            conPrintf("IP to short\nExit");
            pauseForKey("Pause");
            return;
        }
        tempIpSet = true;
    }

    char mac[20];
    conPrintf("Type MAC\nExample: 0A-0B-AA-2C-D5-96\n");
    memset(mac, 0, sizeof mac);
    if (readInput(1, mac, sizeof mac) != 17) {
        conPrintf("MAC wrong len!\n");
        pauseForKey("Pause");
        return;
    }

    // From here until the end wait is over an interrupt cannot cut the
    // update: it aborts it, and the tool ends once the interface is done.
    beginProtected(STOP_NOTICE);
    beginFineTiming();
    MonitorSlot *monitor = startMonitor();
    if (monitor == nullptr) {
        beginProtected(NO_MONITOR_NOTICE);
        conPrintf("%s", NO_MONITOR);
    }
    // The library gets a copy, never the shared buffer itself.
    char ip[TEMP_IP_SIZE];
    memcpy(ip, tempIp, sizeof ip);
    ip[sizeof ip - 1] = '\0';
    int result = library::s_updInterface(mac, ip, interfaceFirmwarePath);
    printOutcome(result);
    bool stuck = endMonitor(monitor);
    endFineTiming();
    // Keys typed during the update were for the monitor: neither the pause
    // nor the menu acts on them. An ESC among them never reached the library.
    bool escLeft = discardKeys();
    bool asked = escLeft || stopRequested() || (monitor != nullptr && monitor->abortAsked.load());
    bool sent = monitor != nullptr && monitor->abortSent.load();
    reportAbortNotSent(asked, sent, monitor != nullptr, stuck);
    conPrintf("\n");
    if (leaveProtected()) return;
    pauseForKey("pause");
}
