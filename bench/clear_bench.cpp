// What one screen clear costs: the console's own clear sequence against
// spawning `clear` through the shell, as a port that kept the command
// interpreter would do on every redraw. Output goes to /dev/null.
#include "../platform/console.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

void toDevNull() {
    int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    close(null);
}

void BM_ClearScreen(benchmark::State &state) {
    toDevNull();
    for (auto _ : state) clearScreen();
}
BENCHMARK(BM_ClearScreen);

void BM_SpawnClear(benchmark::State &state) {
    toDevNull();
    for (auto _ : state) benchmark::DoNotOptimize(system("TERM=xterm clear"));
}
BENCHMARK(BM_SpawnClear)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
