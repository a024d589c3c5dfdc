// For tests: the bound of a wait for what another process or thread does (a report line, a file, the
// render queue's end, an exit). It is there only to end a hung test with a message instead of leaving it
// to CTest's kill; it says nothing about how long the work takes, so it is set far beyond what a loaded or
// small machine needs for any one event of the suite (an offline bounce under the sanitizers included). A
// wait that is meant to see that nothing comes uses a short bound of its own instead.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace testsupport {

inline constexpr double HANG_SECONDS = 240.0;

// The hang bound from now on.
inline std::chrono::steady_clock::time_point hangDeadline() {
    return std::chrono::steady_clock::now() +
           std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(HANG_SECONDS));
}

// Polls, every `pause`, until the condition holds; false when it still does not at the hang bound.
inline bool eventually(std::function<bool()> const& condition,
                       std::chrono::microseconds pause = std::chrono::milliseconds(2)) {
    auto const deadline = hangDeadline();
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(pause);
    }
    return true;
}

} // namespace testsupport
