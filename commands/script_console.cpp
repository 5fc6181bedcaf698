// How the two front ends meet the console. The console starts on its own
// when the program loads (key mode on the controlling terminal, its output
// on standard output); a command takes standard output's file for its data
// and hands the console standard error in its place.
#include "script_console.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#endif

#ifdef _WIN32

bool menuHasKeys(void) {
    HANDLE in = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (in == INVALID_HANDLE_VALUE) return false;
    DWORD mode;
    bool console = GetConsoleMode(in, &mode) != 0;
    CloseHandle(in);
    return console;
}

FILE *startScriptConsole(void) {
    fflush(stdout);
    int data = _dup(_fileno(stdout));
    if (data < 0) return stdout;
    _dup2(_fileno(stderr), _fileno(stdout));
    _setmode(data, _O_BINARY);
    FILE *stream = _fdopen(data, "wb");
    return stream != nullptr ? stream : stdout;
}

bool errorsOnTerminal(void) {
    DWORD mode;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

#else

bool menuHasKeys(void) {
    int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0) return false;
    struct termios settings;
    bool terminal = tcgetattr(tty, &settings) == 0;
    close(tty);
    return terminal;
}

FILE *startScriptConsole(void) {
    fflush(stdout);
    int data = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (data < 0) return stdout;
    dup2(STDERR_FILENO, STDOUT_FILENO);
    FILE *stream = fdopen(data, "w");
    return stream != nullptr ? stream : stdout;
}

bool errorsOnTerminal(void) { return isatty(STDERR_FILENO) != 0; }

#endif
