// The platform room alone, for the end-to-end tests of the console's two
// uses. "console_probe menu|script STEP..." starts the console for that use
// and runs the steps in order:
//   tty       the controlling terminal's settings as `stty -g` shows its
//             first four fields, on standard output itself
//   keys      "keys: yes" or "keys: no" (consoleHasKeys)
//   say TEXT  TEXT and a line end through conPrintf
//   out TEXT  TEXT and a line end on standard output itself
//   line      readInput into 18 bytes, then "line COUNT [TEXT]"
//   section   a protected section that ends at a stop request or after 10 s
//   hang      a protected section inside a library call that never returns
//   crash     a fault inside the library call "probe_call"
#include "../platform/clock.h"
#include "../platform/console.h"
#include "../platform/crashes.h"
#include "../platform/stops.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

const char *const NOTICE = "probe: the section is stopping";

void showTerminal() {
    int tty = open("/dev/tty", O_RDONLY | O_NOCTTY);
    struct termios t;
    if (tty < 0 || tcgetattr(tty, &t) != 0) {
        printf("tty none\n");
    } else {
        printf("tty %lx:%lx:%lx:%lx\n", (unsigned long)t.c_iflag, (unsigned long)t.c_oflag,
               (unsigned long)t.c_cflag, (unsigned long)t.c_lflag);
    }
    if (tty >= 0) close(tty);
    fflush(stdout);
}

void section(bool hang) {
    beginProtected(NOTICE);
    conPrintf("in section\n");
    if (hang) enterLibrary("probe_hang");
    for (int waited = 0; waited < 10000 && (hang || !stopRequested()); waited += 10) sleepMs(10);
    if (hang) leaveLibrary();
    leaveProtected();
    conPrintf("left\n");
}

// One step at argv[i]; returns how many arguments it took.
int step(char **argv, int i, int argc) {
    const char *name = argv[i];
    const char *arg = i + 1 < argc ? argv[i + 1] : "";
    if (strcmp(name, "tty") == 0) showTerminal();
    if (strcmp(name, "keys") == 0) conPrintf("keys: %s\n", consoleHasKeys() ? "yes" : "no");
    if (strcmp(name, "say") == 0) conPrintf("%s\n", arg);
    if (strcmp(name, "out") == 0) printf("%s\n", arg);
    if (strcmp(name, "say") == 0 || strcmp(name, "out") == 0) return 2;
    if (strcmp(name, "line") == 0) {
        char buf[18];
        int count = readInput(1, buf, sizeof buf);
        conPrintf("line %d [%s]\n", count, count < 0 ? "" : buf);
    }
    if (strcmp(name, "section") == 0 || strcmp(name, "hang") == 0)
        section(strcmp(name, "hang") == 0);
    if (strcmp(name, "crash") == 0) {
        enterLibrary("probe_call");
        raise(SIGSEGV);
    }
    return 1;
}

} // namespace

int main(int argc, char *argv[]) {
    if (argc < 2) return 2;
    startConsole(strcmp(argv[1], "script") == 0 ? CONSOLE_SCRIPT : CONSOLE_MENU);
    for (int i = 2; i < argc;) i += step(argv, i, argc);
    return 0;
}
