// The ways a scenario makes the library misbehave, as a faulty or stuck
// library does: a call that crashes, aborts, runs out of stack or never
// returns, and a version text with no NUL.
#include "sim.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace sim {

namespace {

std::atomic<int> g_calls[FUNCTION_COUNT];

// Read through volatiles so that no compiler sees the fault coming.
volatile uintptr_t g_badAddress = 16;
volatile long g_depthLeft = 0x7fffffffL;

void crash() { *(volatile int *)g_badAddress = 1; }

// Each frame keeps a kilobyte of stack until there is none left.
long deeper(long depth) {
    volatile char frame[1024];
    frame[0] = (char)depth;
    if (g_depthLeft-- <= 0) return frame[0];
    return deeper(depth + 1) + frame[0];
}

} // namespace

void takes(int milliseconds) {
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void hangForever() {
    for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

namespace {

void misbehave(Misbehaviour way) {
    switch (way) {
    case CRASH:
        crash();
        break;
    case ABORT:
        abort();
    case OVERFLOW:
        deeper(0);
        break;
    case HANG:
        hangForever();
    case BEHAVE:
        break;
    }
}

} // namespace

void misbehaveIn(Function f) {
    int before = g_calls[f].fetch_add(1);
    const Misbehaving &m = g_scenario.misbehaving[f];
    if (before >= m.after) misbehave(m.way);
}

void misbehaveFor(Function f, const AddressRule *rule) {
    if (rule != nullptr) misbehave(rule->way[f]);
}

const char *versionWithoutNul(const char *text, int count) {
#ifdef _WIN32
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    size_t page = info.dwPageSize;
    char *area = (char *)VirtualAlloc(nullptr, 2 * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (area == nullptr) return nullptr;
#else
    size_t page = (size_t)sysconf(_SC_PAGESIZE);
    void *mapped = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    char *area = (char *)mapped;
#endif
    size_t n = count > 0 && (size_t)count < page ? (size_t)count : page;
    size_t length = strlen(text);
    char *start = area + page - n;
    for (size_t i = 0; i < n; i++) start[i] = length ? text[i % length] : 'V';
#ifdef _WIN32
    DWORD old;
    if (!VirtualProtect(area + page, page, PAGE_NOACCESS, &old)) return nullptr;
#else
    if (mprotect(area + page, page, PROT_NONE) != 0) return nullptr;
#endif
    return start;
}

} // namespace sim
