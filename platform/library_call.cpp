/*
 * Keeps in one shared atomic the time the main thread entered its current library call; only a
 * thread that called markMainThread sets its thread-local flag, so other threads' calls leave the
 * time untouched.
 */
#include "library_call.h"
#include "clock.h"

#include <atomic>

namespace {

thread_local bool t_mainThread = false;
std::atomic<long long> g_mainCallSince{-1};

} // namespace

void markMainThread(void) { t_mainThread = true; }

void noteCallEntered(void) {
    if (t_mainThread) g_mainCallSince.store(monotonicMs());
}

void noteCallLeft(void) {
    if (t_mainThread) g_mainCallSince.store(-1);
}

long long mainThreadCallSinceMs(void) { return g_mainCallSince.load(); }
