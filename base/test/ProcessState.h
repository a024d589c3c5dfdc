// For tests: the kernel's state of a process, or of one of its threads, as its stat file in /proc says it.
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <sys/types.h>

namespace testsupport {

// The state letter of the stat file at `path` ("pid (name) state ..."; the name may hold parentheses and
// spaces): 'R' running or runnable, 'S' asleep, 'T' stopped, 'Z' a zombie, ...; 0 when the file is gone.
inline char statState(std::string const& path) {
    std::ifstream in(path);
    std::string const stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t const close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() ? char(0) : stat[close + 2];
}

// The state letter of a process; 0 once it has been collected.
inline char processState(pid_t pid) {
    return statState("/proc/" + std::to_string(pid) + "/stat");
}

// Whether the process has ended: a zombie, or collected already.
inline bool hasEnded(pid_t pid) {
    char const state = processState(pid);
    return state == 0 || state == 'Z';
}

} // namespace testsupport
