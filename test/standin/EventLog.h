// The stand-in's report: one line per event, written at once (one write per line, so nothing waits in
// a buffer when the process is killed) and kept, so that the script can wait for a line. Any thread.
#pragma once

#include "base/core/ConditionVariable.h"
#include "base/core/Mutex.h"

#include <string>
#include <vector>

namespace standin {

class EventLog {
public:
    // Writes to the descriptor; the log does not own it.
    explicit EventLog(int fd) : mFd(fd) {}

    void emit(std::string const& line);

    // Waits until a line that begins with the prefix has been written and no earlier wait has taken,
    // takes it and returns it; false after the timeout. Lines written before the call count.
    bool waitFor(std::string const& prefix, double timeoutSeconds, std::string* line = nullptr);

private:
    base::core::Mutex mMutex;
    base::core::ConditionVariable mCondition;
    int mFd;
    std::vector<std::string> mLines;
    std::vector<bool> mTaken;
};

} // namespace standin
