// The console on the Windows text console: keys through the C runtime's
// console functions, lines through stdin, screen and pause through the
// command interpreter, interrupts through a console control handler.
#include "console.h"
#include "awake.h"
#include "console_start.h"
#include "interrupts.h"
#include "last_line.h"
#include "line_prompt.h"
#include "../terminal/line_editor.h"

#include <atomic>
#include <conio.h>
#include <csignal>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <io.h>
#include <mutex>
#include <windows.h>

namespace {

// The exit status of a process ended by Ctrl+C or a closing console.
const UINT STATUS_INTERRUPTED = 0xC000013A;
const int WAIT_STEP_MS = 10;

std::mutex g_outputLock;
std::atomic<int> g_pendingSecond{-1};
bool g_inputEnded = false; // end of input is final
std::atomic<const char *> g_notice{nullptr};
bool g_noticeShown = false; // under g_outputLock

// The notice of the section, once, on a line of its own. Whoever comes
// second waits until it is out.
void showStopNotice() {
    const char *notice = g_notice.load();
    std::lock_guard<std::mutex> hold(g_outputLock);
    if (g_noticeShown || notice == nullptr) return;
    g_noticeShown = true;
    printf("\n%s\n%s\n", notice, CUT_HINT);
    fflush(stdout);
}

// Runs on a thread of its own that the system starts for each event.
BOOL WINAPI onControlEvent(DWORD event) {
    switch (onConsoleEvent((int)event, (unsigned)GetTickCount64())) {
    case EVENT_PASS_ON: return FALSE;
    case EVENT_END_NOW: ExitProcess(STATUS_INTERRUPTED);
    case EVENT_CUT: {
        // A library call that never returns: the operator chose to cut it.
        // Nothing may wait on that call, so no exit handlers run.
        writeLastLine({"\n", CUT_LINE, "\n"});
        TerminateProcess(GetCurrentProcess(), STATUS_INTERRUPTED);
        return TRUE;
    }
    case EVENT_HANDLED: showStopNotice(); return TRUE;
    case EVENT_WAIT:
        // The system ends the process when this returns; the section's end
        // ends it sooner.
        showStopNotice();
        for (int waited = 0; waited < CLOSE_WAIT_MS && inSection(); waited += WAIT_STEP_MS)
            Sleep(WAIT_STEP_MS);
        return TRUE;
    }
    return FALSE;
}

struct ConsoleStart {
    ConsoleStart() {
        setvbuf(stdout, nullptr, _IONBF, 0);
        startCrashHandlers();
        // Ctrl+C ignored by whoever started us would never reach the handler.
        SetConsoleCtrlHandler(nullptr, FALSE);
        SetConsoleCtrlHandler(onControlEvent, TRUE);
    }
} g_consoleStart;

bool stdinIsConsole() { return _isatty(_fileno(stdin)) != 0; }

// One key press, both codes of a key without a character taken.
void swallowKey() {
    int code = _getch();
    if (code == 0 || code == 0xE0) _getch();
}

} // namespace

void conPrintf(const char *format, ...) {
    va_list args;
    va_start(args, format);
    {
        std::lock_guard<std::mutex> hold(g_outputLock);
        vprintf(format, args);
        fflush(stdout);
    }
    va_end(args);
}

void clearScreen(void) { system("cls"); }

void pauseForKey(const char *command) {
    // The rest of a key read before is no new key press.
    g_pendingSecond.store(-1);
    if (!inSection()) {
        system(command);
        return;
    }
    // Inside a device write the wait must end at a stop request, which the
    // command interpreter's pause would not report.
    conPrintf("Press any key to continue . . . ");
    while (!stopRequested()) {
        if (_kbhit()) {
            swallowKey();
            break;
        }
        Sleep(WAIT_STEP_MS);
    }
    if (stopRequested()) showStopNotice();
    else conPrintf("\n");
}

bool keyAvailable(void) { return g_pendingSecond.load() >= 0 || _kbhit() != 0; }

int readKey(void) {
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
    while (_kbhit()) {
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

void beginProtected(const char *notice) {
    g_notice.store(notice);
    awakeAtBegin(PLATFORM_AWAKE_HOLD);
    enterSection();
}

bool stopRequested(void) { return recordedStop() != 0; }

bool leaveProtected(void) {
    bool stopped = leaveSection().stop != 0;
    awakeAtLeave(PLATFORM_AWAKE_HOLD);
    if (!stopped) return false;
    showStopNotice();
    ExitProcess(STATUS_INTERRUPTED);
}

