// The console on a POSIX terminal. The controlling terminal stays in a
// single-key mode for the whole run, as the PC console hands single keys to
// the program; typed lines are then echoed and edited here.
#include "console.h"
#include "keys.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

int g_ttyFd = -1;                // the controlling terminal, for keys
struct termios g_savedTermios;   // its settings when we started
struct termios g_keyTermios;     // key mode
volatile sig_atomic_t g_termiosSaved = 0;

std::mutex g_outputLock;
std::atomic<int> g_pendingSecond{-1};
bool g_inputEnded = false; // end of input is final
KeyReader g_keys;

void restoreTerminal() {
    if (g_termiosSaved) tcsetattr(g_ttyFd, TCSANOW, &g_savedTermios);
}

void enterKeyMode() {
    if (g_termiosSaved) tcsetattr(g_ttyFd, TCSANOW, &g_keyTermios);
}

void restoreAtExit() { restoreTerminal(); }

void onFatalSignal(int sig) {
    restoreTerminal();
    signal(sig, SIG_DFL);
    raise(sig);
}

void onSuspend(int sig) {
    restoreTerminal();
    signal(sig, SIG_DFL);
    raise(sig); // stops us once this handler returns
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
    installSignal(SIGTSTP, onSuspend);
    enterKeyMode();
}

int ttyNextByte(void *, int timeoutMs) {
    for (;;) {
        if (timeoutMs >= 0) {
            struct pollfd p = {g_ttyFd, POLLIN, 0};
            int ready = poll(&p, 1, timeoutMs);
            if (ready < 0 && errno == EINTR) continue;
            if (ready == 0) return BYTE_TIMEOUT;
            if (ready < 0) return BYTE_END;
        }
        unsigned char b;
        ssize_t n = read(g_ttyFd, &b, 1);
        if (n == 1) return b;
        if (n < 0 && errno == EINTR) continue;
        return BYTE_END;
    }
}

void writeAll(int fd, const char *text, size_t len) {
    while (len > 0) {
        ssize_t n = write(fd, text, len);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text += n;
        len -= (size_t)n;
    }
}

void echoTyped(const char *text, int len) {
    std::lock_guard<std::mutex> hold(g_outputLock);
    writeAll(STDOUT_FILENO, text, (size_t)len);
}

void startConsole() {
    // A closed standard stream reads as at its end and writes nowhere; the
    // terminal opened below must not take its place.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; fd++)
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) open("/dev/null", O_RDWR);
    setvbuf(stdout, nullptr, _IONBF, 0);
    signal(SIGPIPE, SIG_IGN); // a closed output ends in write errors, not in death
    g_keys = keyReaderOn(ttyNextByte, nullptr);

    g_ttyFd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (g_ttyFd < 0) return;
    if (tcgetattr(g_ttyFd, &g_savedTermios) != 0) return;
    g_keyTermios = g_savedTermios;
    g_keyTermios.c_lflag &= ~(tcflag_t)(ICANON | ECHO | IEXTEN);
    g_keyTermios.c_iflag &= ~(tcflag_t)(ICRNL | INLCR | IGNCR | IXON);
    g_keyTermios.c_cc[VMIN] = 1;
    g_keyTermios.c_cc[VTIME] = 0;
    g_termiosSaved = 1;
    atexit(restoreAtExit);
    installSignal(SIGINT, onFatalSignal);
    installSignal(SIGTERM, onFatalSignal);
    installSignal(SIGHUP, onFatalSignal);
    installSignal(SIGQUIT, onFatalSignal);
    installSignal(SIGTSTP, onSuspend);
    installSignal(SIGCONT, onResume);
    enterKeyMode();
}

// The console is ready when the program starts.
struct ConsoleStart {
    ConsoleStart() { startConsole(); }
} g_consoleStart;

bool haveKeys() { return g_termiosSaved != 0; }

bool linesFromTerminal() { return haveKeys() && isatty(STDIN_FILENO); }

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
    if (haveKeys()) {
        // The rest of an earlier key is no key press of its own.
        g_pendingSecond.store(-1);
        int second;
        readKeyFrom(g_keys, &second);
    }
    conPrintf("\n");
}

bool keyAvailable(void) {
    if (g_pendingSecond.load() >= 0) return true;
    if (!haveKeys()) return false;
    if (keyBytesHeld(g_keys)) return true;
    struct pollfd p = {g_ttyFd, POLLIN, 0};
    return poll(&p, 1, 0) > 0;
}

int readKey(void) {
    int pending = g_pendingSecond.exchange(-1);
    if (pending >= 0) return pending;
    if (!haveKeys()) return -1;
    int second;
    int code = readKeyFrom(g_keys, &second);
    if (code == 0 && second >= 0) g_pendingSecond.store(second);
    return code;
}

int readInput(int mode, char *buf, int size) {
    return readInputFrom(mode, buf, size, &g_inputEnded, linesFromTerminal() ? &g_keys : nullptr,
                         echoTyped, stdin);
}
