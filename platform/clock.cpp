// Sleeping and the clock: the standard library serves every platform.
#include "clock.h"

#include <chrono>
#include <thread>

void sleepMs(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

long long monotonicMs(void) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
