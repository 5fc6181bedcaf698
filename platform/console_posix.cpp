// The console on a POSIX terminal. The controlling terminal stays in a
// single-key mode for the whole run, as the PC console hands single keys to
// the program; typed lines are then echoed and edited here.
#include "console.h"
#include "awake.h"
#include "clock.h"
#include "console_start.h"
#include "crashes.h"
#include "interrupts.h"
#include "last_line.h"
#include "line_prompt.h"
#include "terminal_state_posix.h"
#include "../terminal/keyboard.h"
#include "../terminal/line_editor.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <initializer_list>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Written once when a stop is recorded and never drained, so that every
// wait that polls it ends from then on.
int g_stopLatch[2] = {-1, -1};
std::atomic<const char *> g_notice{nullptr};
bool g_noticeShown = false; // under g_outputLock
std::atomic<bool> g_watching{false};

std::mutex g_outputLock;
bool g_inputEnded = false; // end of input is final
// The one reader of the terminal's keys, shared by the main thread and the
// progress monitor.
Keyboard g_keyboard;

// Ends the process by sig's default action. In a handler the signal is
// blocked until the handler returns, and the process ends then.
void endBySignal(int sig) {
    restoreTerminal();
    signal(sig, SIG_DFL);
    raise(sig);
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
    if (action == END_CUT) {
        // A library call that never returns: the operator chose to cut it.
        restoreTerminal();
        writeLastLine({"\n", CUT_LINE, "\n"});
        endBySignal(sig);
    }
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

// Returns once the terminal has a byte or has ended, a stop is requested,
// or timeoutMs have passed.
void ttyWait(void *, int timeoutMs) {
    struct pollfd p[2] = {{terminalFd(), POLLIN, 0}, {g_stopLatch[0], POLLIN, 0}};
    while (poll(p, g_stopLatch[0] >= 0 ? 2 : 1, timeoutMs) < 0 && errno == EINTR) {
    }
}

// Waits for the terminal, or for a stop request, which ends the wait like
// the end of input.
int ttyNextByte(void *, int timeoutMs) {
    for (;;) {
        struct pollfd p[2] = {{terminalFd(), POLLIN, 0}, {g_stopLatch[0], POLLIN, 0}};
        int ready = poll(p, g_stopLatch[0] >= 0 ? 2 : 1, timeoutMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) return BYTE_TIMEOUT;
        if (ready < 0 || p[0].revents == 0) return BYTE_END;
        unsigned char b;
        ssize_t n = read(terminalFd(), &b, 1);
        if (n == 1) return b;
        if (n < 0 && errno == EINTR) continue;
        return BYTE_END;
    }
}

void echoTyped(const char *text, int len) { conPrintf("%.*s", len, text); }

void startConsole() {
    // A closed standard stream reads as at its end and writes nowhere; the
    // terminal opened below must not take its place.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; fd++)
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) open("/dev/null", O_RDWR);
    setvbuf(stdout, nullptr, _IONBF, 0);
    signal(SIGPIPE, SIG_IGN); // a closed output ends in write errors, not in death
    keyboardOn(g_keyboard, ttyNextByte, ttyWait, nullptr, monotonicMs);
    startCrashHandlers();
    if (pipe(g_stopLatch) == 0) {
        for (int fd : g_stopLatch) fcntl(fd, F_SETFD, FD_CLOEXEC);
        fcntl(g_stopLatch[1], F_SETFL, O_NONBLOCK);
    } else {
        g_stopLatch[0] = g_stopLatch[1] = -1;
    }
    // Stops are recorded whether or not there is a terminal to restore.
    installSignal(SIGINT, onStopSignal);
    installSignal(SIGTERM, onStopSignal);
    installSignal(SIGHUP, onStopSignal);
    installSignal(SIGQUIT, onStopSignal);

    if (!openTerminal()) return;
    installSignal(SIGTSTP, onSuspendSignal);
    installSignal(SIGCONT, onResume);
    enterKeyMode();
}

// The console is ready when the program starts.
struct ConsoleStart {
    ConsoleStart() { startConsole(); }
} g_consoleStart;

bool haveKeys() { return terminalSaved(); }

bool linesFromTerminal() { return haveKeys() && isatty(STDIN_FILENO); }

// The notice of the section, once, on a line of its own. Whoever comes
// second waits until it is out.
void showStopNotice() {
    const char *notice = g_notice.load();
    std::lock_guard<std::mutex> hold(g_outputLock);
    if (g_noticeShown || notice == nullptr) return;
    g_noticeShown = true;
    dprintf(STDOUT_FILENO, "\n%s\n%s\n", notice, CUT_HINT);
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

void startWatching() {
    if (g_stopLatch[0] < 0 || g_watching.exchange(true)) return;
    pthread_t watcher;
    if (pthread_create(&watcher, nullptr, watchForStop, nullptr) == 0) pthread_detach(watcher);
    else g_watching.store(false);
}

} // namespace

void conPrintf(const char *format, ...) {
    va_list args;
    va_start(args, format);
    {
        std::lock_guard<std::mutex> hold(g_outputLock);
        vdprintf(STDOUT_FILENO, format, args);
    }
    va_end(args);
}

void clearScreen(void) {
    // Screen, scrollback, cursor home.
    conPrintf("\033[H\033[2J\033[3J");
}

void pauseForKey(const char *) {
    conPrintf("Press any key to continue . . . ");
    if (haveKeys()) keyboardPause(g_keyboard);
    if (stopRequested()) showStopNotice();
    else conPrintf("\n");
}

bool keyAvailable(void) { return haveKeys() && keyboardAvailable(g_keyboard); }

int readKey(void) { return haveKeys() ? keyboardRead(g_keyboard) : -1; }

bool discardKeys(void) { return haveKeys() && keyboardDiscard(g_keyboard); }

int readInput(int mode, char *buf, int size) {
    if (!promptForLine(mode, size)) return -1;
    KeySource keys = keysOf(g_keyboard);
    return readLineAfterPrompt(buf, size, &g_inputEnded, linesFromTerminal() ? &keys : nullptr,
                               echoTyped, stdin);
}

void beginProtected(const char *notice) {
    g_notice.store(notice);
    startWatching();
    awakeAtBegin(PLATFORM_AWAKE_HOLD);
    enterSection();
}

bool stopRequested(void) { return recordedStop() != 0; }

bool leaveProtected(void) {
    SectionEnd end = leaveSection();
    awakeAtLeave(PLATFORM_AWAKE_HOLD);
    if (end.stop != 0) {
        showStopNotice();
        endBySignal(end.stop);
        _exit(128 + end.stop); // only if the signal could not end us
    }
    if (end.suspend) suspendNow();
    return false;
}

