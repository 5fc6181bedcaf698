// The console on the Windows text console: keys through the C runtime's
// console functions, lines through stdin, screen and pause through the
// command interpreter, interrupts through a console control handler.
#include "console.h"
#include "awake.h"
#include "crash_line.h"
#include "interrupts.h"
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

// One line straight to the console's error handle, past the output lock
// and the C runtime, which a thread stuck in the library may hold.
void writeLine(const char *line, int length) {
    DWORD written;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), line, (DWORD)length, &written, nullptr);
}

// Runs on a thread of its own that the system starts for each event.
BOOL WINAPI onControlEvent(DWORD event) {
    switch (onConsoleEvent((int)event, (unsigned)GetTickCount64())) {
    case EVENT_PASS_ON: return FALSE;
    case EVENT_END_NOW: ExitProcess(STATUS_INTERRUPTED);
    case EVENT_CUT: {
        // A library call that never returns: the operator chose to cut it.
        // Nothing may wait on that call, so no exit handlers run.
        char line[256];
        int n = 0;
        for (const char *piece : {"\n", CUT_LINE, "\n"})
            for (const char *p = piece; *p != '\0' && n < (int)sizeof line; p++) line[n++] = *p;
        writeLine(line, n);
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

// The library call each thread is in, for the crash line.
thread_local const char *t_libraryCall = nullptr;
thread_local bool t_stackKept = false;

void writeCrashLine(CrashKind kind, unsigned long code) {
    char line[256];
    writeLine(line, crashLine(line, sizeof line, t_libraryCall, kind, code, inSection()));
}

// An exception that nothing handled, on the thread that raised it: the line,
// then the process ends with the exception's code.
LONG WINAPI onUnhandledException(EXCEPTION_POINTERS *info) {
    DWORD code = info->ExceptionRecord->ExceptionCode;
    writeCrashLine(CRASH_EXCEPTION, code);
    TerminateProcess(GetCurrentProcess(), code);
    return EXCEPTION_EXECUTE_HANDLER;
}

// abort(): the C runtime ends the process with status 3 once this returns.
void onAbort(int sig) { writeCrashLine(CRASH_SIGNAL, (unsigned long)sig); }

struct ConsoleStart {
    ConsoleStart() {
        setvbuf(stdout, nullptr, _IONBF, 0);
        SetUnhandledExceptionFilter(onUnhandledException);
        signal(SIGABRT, onAbort);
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

void enterLibrary(const char *call) {
    if (!t_stackKept) {
        // Room for the exception filter after a stack overflow.
        ULONG kept = 64 * 1024;
        SetThreadStackGuarantee(&kept);
        t_stackKept = true;
    }
    t_libraryCall = call;
}

void leaveLibrary(void) { t_libraryCall = nullptr; }

namespace {

bool readable(const void *at) {
    MEMORY_BASIC_INFORMATION info;
    if (VirtualQuery(at, &info, sizeof info) == 0 || info.State != MEM_COMMIT) return false;
    const DWORD READABLE = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                           PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    return (info.Protect & READABLE) != 0 && (info.Protect & PAGE_GUARD) == 0;
}

} // namespace

int readLibraryText(const char *text, char *out, int size) {
    if (size <= 0) return 0;
    out[0] = '\0';
    if (text == nullptr) return 0;
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    const uintptr_t page = system.dwPageSize;
    int copied = 0;
    // Each page is asked whether it can be read before a byte of it is.
    while (copied < size - 1) {
        const char *at = text + copied;
        if (copied == 0 || (uintptr_t)at % page == 0) {
            if (!readable(at)) break;
        }
        if (*at == '\0') break;
        out[copied++] = *at;
    }
    out[copied] = '\0';
    return copied;
}
