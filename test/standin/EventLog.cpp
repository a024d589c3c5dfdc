/*
 * Writes each line to a descriptor and keeps it in memory, where a waiting thread can claim it by
 * its prefix. One mutex covers the write, the two parallel vectors and the search, so the kept
 * order is the written order.
 */
#include "test/standin/EventLog.h"

#include <cerrno>
#include <chrono>
#include <unistd.h>

namespace standin {

void EventLog::emit(std::string const& line) {
    base::core::LockGuard guard(mMutex);
    std::string text = line + "\n";
    size_t written = 0;
    while (written < text.size()) {
        ssize_t result = ::write(mFd, text.data() + written, text.size() - written);
        if (result < 0 && errno == EINTR)
            continue;
        if (result <= 0)
            break; // a reader that went away loses the report, not the connections
        written += static_cast<size_t>(result);
    }
    mLines.push_back(line);
    mTaken.push_back(false);
    mCondition.notifyAll();
}

bool EventLog::waitFor(std::string const& prefix, double timeoutSeconds, std::string* line) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    base::core::LockGuard guard(mMutex);
    for (;;) {
        // Searches from the oldest line after every wakeup: once "a 1" and "a 2" are kept, two
        // waits for "a" take them in that order.
        for (size_t i = 0; i < mLines.size(); ++i) {
            if (!mTaken[i] && mLines[i].compare(0, prefix.size(), prefix) == 0) {
                mTaken[i] = true;
                if (line)
                    *line = mLines[i];
                return true;
            }
        }
        double left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return false;
        mCondition.timedWait(guard, left);
    }
}

} // namespace standin
