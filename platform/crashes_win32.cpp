// Crashes on Windows: an unhandled exception or abort() leaves one line that
// names the library call running on the crashed thread; texts the library
// owns are read only where memory can be read.
#include "crashes.h"
#include "console_start.h"
#include "crash_line.h"
#include "interrupts.h"
#include "last_line.h"
#include "library_call.h"

#include <csignal>
#include <cstdint>
#include <windows.h>

namespace {

// The library call each thread is in, for the crash line.
thread_local const char *t_libraryCall = nullptr;
thread_local bool t_stackKept = false;

void writeCrashLine(CrashKind kind, unsigned long code) {
    char line[256];
    int n = crashLine(line, sizeof line, t_libraryCall, kind, code, inSection());
    writeErrorBytes(line, (size_t)n);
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

} // namespace

void startCrashHandlers(void) {
    markMainThread();
    SetUnhandledExceptionFilter(onUnhandledException);
    signal(SIGABRT, onAbort);
}

void enterLibrary(const char *call) {
    if (!t_stackKept) {
        // Room for the exception filter after a stack overflow.
        ULONG kept = 64 * 1024;
        SetThreadStackGuarantee(&kept);
        t_stackKept = true;
    }
    t_libraryCall = call;
    noteCallEntered();
}

void leaveLibrary(void) {
    t_libraryCall = nullptr;
    noteCallLeft();
}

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
