// Stops on a POSIX system: Ctrl+C, SIGTERM, SIGHUP and SIGQUIT, and Ctrl+Z
// with the SIGCONT after it; what they do inside a protected section is
// interrupts.h's rule. A watcher thread shows the section's notice while the
// tool's own threads are inside the library. Past the bound on a hung call
// (hang_watch.h), a hang-up seen in the section ends the process as a cut.
#include "stops.h"
#include "awake.h"
#include "console_start.h"
#include "hang_watch.h"
#include "interrupts.h"
#include "last_line.h"
#include "stop_notice.h"
#include "terminal_state_posix.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

namespace {

// Written once when a stop is recorded and never drained, so that every
// wait that polls it ends from then on.
int g_stopLatch[2] = {-1, -1};
std::atomic<bool> g_watching{false};
// A SIGHUP came in the current section: the terminal is gone, or going.
std::atomic<bool> g_hungUp{false};
static_assert(ATOMIC_BOOL_LOCK_FREE == 2, "a signal handler sets it");

// Ends the process by sig's default action. In a handler the signal is
// blocked until the handler returns, and the process ends then.
void endBySignal(int sig) {
    restoreTerminal();
    signal(sig, SIG_DFL);
    raise(sig);
}

// Cuts the write: the terminal restored, the cut line on standard error, and
// the end by sig.
void endCut(int sig) {
    restoreTerminal();
    writeLastLine({"\n", CUT_LINE, "\n"});
    endBySignal(sig);
}

void suspendNow() {
    restoreTerminal();
    signal(SIGTSTP, SIG_DFL);
    raise(SIGTSTP); // SIGCONT's handler brings key mode and this handler back
}

// The monotonic clock in milliseconds; clock_gettime may be called from a
// handler.
unsigned handlerClockMs() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (unsigned)((unsigned long long)now.tv_sec * 1000u + (unsigned long long)now.tv_nsec / 1000000u);
}

void onStopSignal(int sig) {
    int savedErrno = errno;
    InterruptAction action = onStop(sig, handlerClockMs());
    if (action == END_NOW) endBySignal(sig);
    // A library call that never returns: the operator chose to cut it.
    if (action == END_CUT) endCut(sig);
    if (sig == SIGHUP) g_hungUp.store(true);
    if (action == STOP_RECORDED && g_stopLatch[1] >= 0) {
        char one = 1;
        ssize_t ignored = write(g_stopLatch[1], &one, 1);
        (void)ignored;
    }
    errno = savedErrno;
}

void onSuspendSignal(int) {
    if (onSuspend() == SUSPEND_NOW) suspendNow();
}

void installSignal(int sig, void (*handler)(int)) {
    struct sigaction action;
    // A signal ignored by whoever started us (nohup, a shell) stays ignored.
    if (sigaction(sig, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) return;
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(sig, &action, nullptr);
}

void onResume(int) {
    int savedErrno = errno;
    installSignal(SIGTSTP, onSuspendSignal);
    enterKeyMode();
    errno = savedErrno;
}

// Shows the notice when a stop is recorded while the tool's own threads are
// inside the library.
void *watchForStop(void *) {
    struct pollfd p = {g_stopLatch[0], POLLIN, 0};
    while (poll(&p, 1, -1) < 0 && errno == EINTR) {
    }
    showStopNotice();
    return nullptr;
}

bool terminalGone() { return g_hungUp.load(); }

// Past the bound on a hung call after a hang-up: no one is left to cut the
// write, so the watch cuts it, on its own thread.
void endAfterHangUp() {
    endCut(SIGHUP);
    _exit(128 + SIGHUP); // only if the signal could not end us
}

const HangEnd HANG_END = {terminalGone, endAfterHangUp};

void startWatching() {
    if (g_stopLatch[0] < 0 || g_watching.exchange(true)) return;
    pthread_t watcher;
    if (pthread_create(&watcher, nullptr, watchForStop, nullptr) == 0) pthread_detach(watcher);
    else g_watching.store(false);
}

} // namespace

int stopLatchFd(void) { return g_stopLatch[0]; }

void startStops(void) {
    if (pipe(g_stopLatch) == 0) {
        for (int fd : g_stopLatch) fcntl(fd, F_SETFD, FD_CLOEXEC);
        fcntl(g_stopLatch[1], F_SETFL, O_NONBLOCK);
    } else {
        g_stopLatch[0] = g_stopLatch[1] = -1;
    }
    installSignal(SIGINT, onStopSignal);
    installSignal(SIGTERM, onStopSignal);
    installSignal(SIGHUP, onStopSignal);
    installSignal(SIGQUIT, onStopSignal);
}

void startSuspendHandling(void) {
    installSignal(SIGTSTP, onSuspendSignal);
    installSignal(SIGCONT, onResume);
}

void beginProtected(const char *notice) {
    if (!inSection()) g_hungUp.store(false);
    setStopNotice(notice);
    startWatching();
    hangWatchAtBegin(HANG_END);
    awakeAtBegin(PLATFORM_AWAKE_HOLD);
    enterSection();
}

bool stopRequested(void) { return recordedStop() != 0; }

bool leaveProtected(void) {
    SectionEnd end = leaveSection();
    hangWatchAtLeave();
    awakeAtLeave(PLATFORM_AWAKE_HOLD);
    if (end.stop != 0) {
        showStopNotice();
        endBySignal(end.stop);
        _exit(128 + end.stop); // only if the signal could not end us
    }
    if (end.suspend) suspendNow();
    return false;
}
