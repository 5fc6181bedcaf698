// The console on a POSIX terminal. For the menu the controlling terminal
// stays in a single-key mode for the whole run, as the PC console hands
// single keys to the program; typed lines are then echoed and edited here.
// A script leaves the terminal as it is.
#include "console.h"
#include "clock.h"
#include "console_output.h"
#include "console_start.h"
#include "line_prompt.h"
#include "stop_notice.h"
#include "stops.h"
#include "terminal_state_posix.h"
#include "../terminal/keyboard.h"
#include "../terminal/line_editor.h"

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

int g_outputFd = STDOUT_FILENO; // messages: standard error for a script
bool g_inputEnded = false; // end of input is final
// The one reader of the terminal's keys, shared by the main thread and the
// progress monitor.
Keyboard g_keyboard;

// Returns once the terminal has a byte or has ended, a stop is requested,
// or timeoutMs have passed.
void ttyWait(void *, int timeoutMs) {
    int stopLatch = stopLatchFd();
    struct pollfd p[2] = {{terminalFd(), POLLIN, 0}, {stopLatch, POLLIN, 0}};
    while (poll(p, stopLatch >= 0 ? 2 : 1, timeoutMs) < 0 && errno == EINTR) {
    }
}

// Waits for the terminal, or for a stop request, which ends the wait like
// the end of input.
int ttyNextByte(void *, int timeoutMs) {
    for (;;) {
        int stopLatch = stopLatchFd();
        struct pollfd p[2] = {{terminalFd(), POLLIN, 0}, {stopLatch, POLLIN, 0}};
        int ready = poll(p, stopLatch >= 0 ? 2 : 1, timeoutMs);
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

bool haveKeys() { return terminalSaved(); }

bool linesFromTerminal() { return haveKeys() && isatty(STDIN_FILENO); }

} // namespace

void startConsole(ConsoleUse use) {
    // A closed standard stream reads as at its end and writes nowhere; the
    // terminal opened below must not take its place.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; fd++)
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) open("/dev/null", O_RDWR);
    setvbuf(stdout, nullptr, _IONBF, 0);
    if (use == CONSOLE_SCRIPT) g_outputFd = STDERR_FILENO;
    signal(SIGPIPE, SIG_IGN); // a closed output ends in write errors, not in death
    keyboardOn(g_keyboard, ttyNextByte, ttyWait, nullptr, monotonicMs);
    startCrashHandlers();
    // Stops are recorded whether or not there is a terminal to restore.
    startStops();
    if (use == CONSOLE_SCRIPT) {
        startSuspendHandling();
        return;
    }
    if (!openTerminal()) return;
    startSuspendHandling();
    enterKeyMode();
}

void writeMessage(const char *format, va_list args) { vdprintf(g_outputFd, format, args); }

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

bool consoleHasKeys(void) { return haveKeys(); }

bool errorsOnTerminal(void) { return isatty(STDERR_FILENO) != 0; }

bool keyAvailable(void) { return haveKeys() && keyboardAvailable(g_keyboard); }

int readKey(void) { return haveKeys() ? keyboardRead(g_keyboard) : -1; }

bool discardKeys(void) { return haveKeys() && keyboardDiscard(g_keyboard); }

int readInput(int mode, char *buf, int size) {
    if (!promptForLine(mode, size)) return -1;
    KeySource keys = keysOf(g_keyboard);
    return readLineAfterPrompt(buf, size, &g_inputEnded, linesFromTerminal() ? &keys : nullptr,
                               echoTyped, stdin);
}


