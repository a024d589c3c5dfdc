// For tests: the bound of a wait for what another process or thread does (a report line, a file, the
// render queue's end, an exit). It is there only to end a hung test with a message instead of leaving it
// to CTest's kill; it says nothing about how long the work takes, so it is set far beyond what a loaded or
// small machine needs for any one event of the suite (an offline bounce under the sanitizers included). A
// wait that is meant to see that nothing comes uses a short bound of its own instead.
#pragma once

namespace testsupport {

inline constexpr double HANG_SECONDS = 240.0;

} // namespace testsupport
