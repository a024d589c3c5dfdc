// Process start to main, and resident memory at main, of a program with the window tables' start-up step,
// of the same program without it and of one that links what the engine program links
// (bench/process-start/ProcessStartProgram.cpp).
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// Starts a program afresh in each iteration and reads two numbers from its standard output: the
// monotonic time at which it reached main and its resident memory. startToMain subtracts its own
// clock reading, taken just before the spawn, and reports the difference as manual time. A failed
// pipe, spawn or report ends the run with an error.
extern char** environ;

namespace {

long long monotonicNanos() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

void startToMain(benchmark::State& state, char const* program) {
    long rssKib = 0;
    for (auto _ : state) {
        int out[2];
        if (pipe(out) != 0) {
            state.SkipWithError("pipe");
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        char* argv[] = {const_cast<char*>(program), nullptr};
        pid_t pid = 0;
        long long const started = monotonicNanos();
        int const spawned = posix_spawn(&pid, program, &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        // Without this close the parent would still hold a write end, and read would wait forever
        // for a child that exits without printing.
        close(out[1]);
        char text[128] = {};
        // One byte is held back so that the zeroed buffer stays terminated for sscanf.
        ssize_t const length = spawned == 0 ? read(out[0], text, sizeof text - 1) : -1;
        close(out[0]);
        if (spawned == 0)
            waitpid(pid, nullptr, 0);
        long long atMain = 0;
        if (length <= 0 || std::sscanf(text, "%lld %ld", &atMain, &rssKib) != 2) {
            state.SkipWithError("the program did not report");
            return;
        }
        state.SetIterationTime(double(atMain - started) / 1e9);
    }
    // Each iteration overwrites rssKib, so the counter shows the last start and not an average.
    state.counters["rss_kib_at_main"] = double(rssKib);
}

} // namespace

BENCHMARK_CAPTURE(startToMain, with_window_tables, QUENDA_PROCESS_START_WITH_TABLES)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(startToMain, without_window_tables, QUENDA_PROCESS_START_WITHOUT_TABLES)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(startToMain, engine_program, QUENDA_PROCESS_START_ENGINE)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
