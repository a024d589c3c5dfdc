// A program that reports, first thing in main, the monotonic clock and its resident memory, built twice:
// with the window tables linked (so that their start-up step runs before main) and without them.
// ProcessStartBench.cpp starts it and measures the time from the start of the process to main.
#include <time.h>

#include <cstdio>
#include <cstring>

#if QUENDA_WITH_WINDOW_TABLES
#include "src/main/model-cpp/atoms/WindowFunctions.h"

namespace {

[[maybe_unused]] __attribute__((used)) float const* const windowTables = mvr::common_atoms::tables;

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
