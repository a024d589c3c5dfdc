// A program that reports, first thing in main, the monotonic clock and its resident memory, built three
// times: with the window tables linked (so that their start-up step runs before main), without them, and
// with what the engine program links (its entry named, so the whole start-up runs). ProcessStartBench.cpp
// starts it and measures the time from the start of the process to main.
#include <time.h>

#include <cstdio>
#include <cstring>

#if QUENDA_WITH_WINDOW_TABLES
#include "src/main/model-cpp/atoms/fft/WindowFunctions.h"

namespace {

[[maybe_unused]] __attribute__((used)) float const* const windowTables = mvr::common_atoms::tables;

} // namespace
#endif

#if QUENDA_WITH_ENGINE_START
#include "app/engine/EngineStartup.h"
#include "src/main/model-cpp/atoms/oscillator/OscillatorTables.h"

namespace {

// What the engine program's entry names, so that the same files (and start-up steps) are linked.
[[maybe_unused]] __attribute__((used)) void const* const engineParts[] = {
    reinterpret_cast<void const*>(&mvr::core::runEngine), mvr::common_atoms::osc_sinc_table};

} // namespace
#endif

int main() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    long rssKib = -1;
    if (FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::strncmp(line, "VmRSS:", 6) == 0)
                std::sscanf(line + 6, "%ld", &rssKib);
        std::fclose(status);
    }
    std::printf("%lld %ld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec, rssKib);
    return 0;
}
