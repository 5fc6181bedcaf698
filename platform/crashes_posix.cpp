// Crashes on a POSIX system: a fault, an abort or a used-up stack restores
// the terminal and leaves one line that names the library call running on
// the crashed thread; texts the library owns are read without faulting.
#include "crashes.h"
#include "console_start.h"
#include "crash_line.h"
#include "interrupts.h"
#include "last_line.h"
#include "library_call.h"
#include "terminal_state_posix.h"

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <unistd.h>

namespace {

const int CRASH_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// The library call each thread is in; a handler reads its own thread's.
thread_local const char *t_libraryCall = nullptr;

// Stacks for the crash handler, so that a thread that ran out of stack can
// still leave its line: one for the main thread and one for each thread
// that enters the library, as long as there are free ones.
const int ALT_STACKS = 6;
const size_t ALT_STACK_SIZE = 64 * 1024;
alignas(16) char g_altStacks[ALT_STACKS][ALT_STACK_SIZE];
std::atomic<bool> g_altStackTaken[ALT_STACKS];

bool useAltStack(int slot) {
    stack_t stack;
    stack.ss_sp = g_altStacks[slot];
    stack.ss_size = ALT_STACK_SIZE;
    stack.ss_flags = 0;
    return sigaltstack(&stack, nullptr) == 0;
}

int claimAltStack() {
    for (int slot = 0; slot < ALT_STACKS; slot++) {
        bool taken = false;
        if (!g_altStackTaken[slot].compare_exchange_strong(taken, true)) continue;
        if (useAltStack(slot)) return slot;
        g_altStackTaken[slot].store(false);
        return -1;
    }
    return -1;
}

// A thread's crash stack, given back when the thread ends.
struct ThreadAltStack {
    int slot = -2; // -2: not tried yet; -1: none to be had
    ~ThreadAltStack() {
        if (slot < 0) return;
        stack_t off;
        memset(&off, 0, sizeof off);
        off.ss_flags = SS_DISABLE;
        sigaltstack(&off, nullptr);
        g_altStackTaken[slot].store(false);
    }
};
thread_local ThreadAltStack t_altStack;

// Restores the terminal, leaves the line that names the library call in
// progress, and lets the signal end the process as it would have without
// this handler (SA_RESETHAND): with its status, and a core dump where the
// system writes one.
void onCrash(int sig) {
    restoreTerminal();
    char line[256];
    int n = crashLine(line, sizeof line, t_libraryCall, CRASH_SIGNAL, (unsigned long)sig, inSection());
    writeErrorBytes(line, (size_t)n);
    // Blocked while this runs: it ends the process as soon as this returns.
    // A fault would also come again by itself.
    raise(sig);
}

void installCrashHandlers() {
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = onCrash;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_ONSTACK;
    for (int sig : CRASH_SIGNALS) sigaction(sig, &action, nullptr);
}

} // namespace

void startCrashHandlers(void) {
    markMainThread();
    t_altStack.slot = claimAltStack();
    installCrashHandlers();
}

void enterLibrary(const char *call) {
    if (t_altStack.slot == -2) t_altStack.slot = claimAltStack();
    t_libraryCall = call;
    noteCallEntered();
}

void leaveLibrary(void) {
    t_libraryCall = nullptr;
    noteCallLeft();
}

int readLibraryText(const char *text, char *out, int size) {
    if (size <= 0) return 0;
    out[0] = '\0';
    if (text == nullptr) return 0;
    // Before the first byte of each page is read, the kernel reads it into
    // a pipe: a page that cannot be read fails that write (EFAULT) instead
    // of faulting here. Nothing past the NUL is read.
    int through[2];
    if (pipe(through) != 0) return 0;
    const uintptr_t page = (uintptr_t)sysconf(_SC_PAGESIZE);
    int copied = 0;
    while (copied < size - 1) {
        const char *at = text + copied;
        if (copied == 0 || (uintptr_t)at % page == 0) {
            char probe;
            if (write(through[1], at, 1) != 1 || read(through[0], &probe, 1) != 1) break;
        }
        if (*at == '\0') break;
        out[copied++] = *at;
    }
    close(through[0]);
    close(through[1]);
    out[copied] = '\0';
    return copied;
}
