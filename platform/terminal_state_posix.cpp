/*
 * Opens /dev/tty once, saves its settings and builds a key-mode copy from them; enterKeyMode and
 * restoreTerminal then only switch between the two saved structures with tcsetattr, and both do
 * nothing until g_termiosSaved is set.
 */
#include "terminal_state_posix.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

int g_ttyFd = -1;                // the controlling terminal, for keys
struct termios g_savedTermios;   // its settings when we started
struct termios g_keyTermios;     // key mode
volatile sig_atomic_t g_termiosSaved = 0;

void restoreAtExit() { restoreTerminal(); }

} // namespace

bool openTerminal(void) {
    g_ttyFd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (g_ttyFd < 0) return false;
    if (tcgetattr(g_ttyFd, &g_savedTermios) != 0) return false;
    g_keyTermios = g_savedTermios;
    // Key mode has no line buffering, no echo and no extended input processing; CR/NL translation
    // and XON/XOFF flow control are off.
    g_keyTermios.c_lflag &= ~(tcflag_t)(ICANON | ECHO | IEXTEN);
    g_keyTermios.c_iflag &= ~(tcflag_t)(ICRNL | INLCR | IGNCR | IXON);
    // VMIN 1 with VTIME 0: a read returns as soon as one byte arrives.
    g_keyTermios.c_cc[VMIN] = 1;
    g_keyTermios.c_cc[VTIME] = 0;
    // The flag is set only after both structures are filled, so a handler never applies half-built
    // settings.
    g_termiosSaved = 1;
    atexit(restoreAtExit);
    return true;
}

bool terminalSaved(void) { return g_termiosSaved != 0; }

int terminalFd(void) { return g_ttyFd; }

void enterKeyMode(void) {
    if (g_termiosSaved) tcsetattr(g_ttyFd, TCSANOW, &g_keyTermios);
}

void restoreTerminal(void) {
    if (g_termiosSaved) tcsetattr(g_ttyFd, TCSANOW, &g_savedTermios);
}
