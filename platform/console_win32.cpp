// The console on the Windows text console: keys through the C runtime's
// console functions, lines through stdin, screen and pause through the
// command interpreter. A script reads no single keys and waits for none.
#include "console.h"
#include "console_output.h"
#include "console_start.h"
#include "interrupts.h"
#include "line_prompt.h"
#include "stop_notice.h"
#include "stops.h"
#include "../terminal/line_editor.h"

#include <atomic>
#include <conio.h>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace {

const int WAIT_STEP_MS = 10;

FILE *g_output = stdout; // messages: standard error for a script
bool g_keys = false;      // the menu reads single keys
bool g_hasKeys = false;   // ... and there is a console to read them from
std::atomic<int> g_pendingSecond{-1};
bool g_inputEnded = false; // end of input is final

// True when the process has a console whose keys _getch reads.
bool consoleInputThere() {
    HANDLE in = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (in == INVALID_HANDLE_VALUE) return false;
    DWORD mode;
    bool console = GetConsoleMode(in, &mode) != 0;
    CloseHandle(in);
    return console;
}

bool stdinIsConsole() { return _isatty(_fileno(stdin)) != 0; }

// One key press, both codes of a key without a character taken.
void swallowKey() {
    int code = _getch();
    if (code == 0 || code == 0xE0) _getch();
}

} // namespace

void startConsole(ConsoleUse use) {
    setvbuf(stdout, nullptr, _IONBF, 0);
    if (use == CONSOLE_SCRIPT) {
        g_output = stderr;
        // A script's data go out byte for byte: JSON, CSV and text with
        // line ends of their own.
        _setmode(_fileno(stdout), _O_BINARY);
    }
    g_keys = use == CONSOLE_MENU;
    g_hasKeys = g_keys && consoleInputThere();
    startCrashHandlers();
    startStops();
}

bool consoleHasKeys(void) { return g_hasKeys; }

bool errorsOnTerminal(void) {
    DWORD mode;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

void writeMessage(const char *format, va_list args) {
    vfprintf(g_output, format, args);
    fflush(g_output);
}

void clearScreen(void) { system("cls"); }

void pauseForKey(const char *command) {
    // The rest of a key read before is no new key press.
    g_pendingSecond.store(-1);
    if (g_keys && !inSection()) {
        system(command);
        return;
    }
    // Inside a device write the wait must end at a stop request, which the
    // command interpreter's pause would not report. A script does not wait.
    conPrintf("Press any key to continue . . . ");
    while (g_keys && !stopRequested()) {
        if (_kbhit()) {
            swallowKey();
            break;
        }
        Sleep(WAIT_STEP_MS);
    }
    if (stopRequested()) showStopNotice();
    else conPrintf("\n");
}

bool keyAvailable(void) { return g_keys && (g_pendingSecond.load() >= 0 || _kbhit() != 0); }

int readKey(void) {
    if (!g_keys) return -1;
    int pending = g_pendingSecond.exchange(-1);
    if (pending >= 0) return pending;
    int code = _getch();
    if (code == EOF) return -1;
    // Keys without a character come as 0 or 0xE0, then their code.
    if (code == 0 || code == 0xE0) {
        g_pendingSecond.store(_getch() & 0xFF);
        return 0;
    }
    return code & 0xFF;
}

bool discardKeys(void) {
    g_pendingSecond.store(-1);
    bool esc = false;
    while (g_keys && _kbhit()) {
        int code = _getch();
        if (code == 0 || code == 0xE0) _getch();
        else if (code == 27) esc = true;
    }
    return esc;
}

int readInput(int mode, char *buf, int size) {
    // The rest of an earlier line goes; keys typed ahead in the console stay
    // there and start this line.
    if (stdinIsConsole()) fflush(stdin);
    if (!promptForLine(mode, size)) return -1;
    return readLineAfterPrompt(buf, size, &g_inputEnded, nullptr, nullptr, stdin);
}

