// For tests: the stand-in application (quenda-standin) as a child process. The constructor starts it
// with its report going to a FIFO of a fresh directory and reads the "PORT" line; the test then points
// the engine (or its own client) at getPort() and waits for report lines. A reader thread drains the
// report all the time, so the program never stalls on a full FIFO while the test waits for something
// else. Every wait has a generous bound, so that a broken peer fails the test instead of hanging it;
// the bound is no claim about time. The destructor kills the program if it still runs and removes the
// directory, also when a test fails.
//
//     standin::StandIn standIn({"--document-id", "5"}, "wait ANSWERED config\nset root active_document_service_id 5\n");
//     ... start the engine with standIn.getPort() ...
//     EXPECT_EQ(standIn.waitFor("DOCUMENT 5"), "DOCUMENT 5 rate=44100 block=256");
//
// The program is QUENDA_STANDIN_PROGRAM when the test defines it, else quenda-standin under the build
// directory named by QUENDA_TEST_BINARY_DIR. The test's thread uses the object; the reader thread only
// fills in lines.
#pragma once

#include "base/core/ConditionVariable.h"
#include "base/core/Mutex.h"
#include "base/core/Process.h"
#include "base/core/String.h"
#include "base/core/Thread.h"
#include "base/test/HangBound.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace standin {

inline std::string programPath() {
#ifdef QUENDA_STANDIN_PROGRAM
    return QUENDA_STANDIN_PROGRAM;
#else
    char const* directory = std::getenv("QUENDA_TEST_BINARY_DIR");
    return std::string(directory ? directory : ".") + "/test/standin/quenda-standin";
#endif
}

class StandIn {
public:
    // The arguments of the program beyond --output and --script; the script's text, when not empty,
    // goes to a file handed over with --script.
    explicit StandIn(std::vector<std::string> const& arguments, std::string const& script = std::string(),
                     double startSeconds = testsupport::HANG_SECONDS) {
        char directory[] = "/tmp/quenda-standin-XXXXXX";
        if (!mkdtemp(directory)) {
            failToStart("cannot make a directory for the stand-in");
            return;
        }
        mDirectory = directory;
        std::string report = mDirectory + "/report";
        if (mkfifo(report.c_str(), 0600) != 0) {
            failToStart("cannot make the stand-in's report FIFO");
            return;
        }
        // Open before the program does, without waiting for it; poll() then reports data, or the end
        // once the program has opened and closed its end (a FIFO that never had a writer does not).
        mReport = open(report.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (mReport < 0 || pipe2(mStop, O_CLOEXEC) != 0) {
            failToStart("cannot open the stand-in's report FIFO");
            return;
        }
        std::vector<base::core::String> command = {base::core::String(programPath()), base::core::String("--output"),
                                                   base::core::String(report)};
        if (!script.empty()) {
            std::string path = mDirectory + "/script";
            int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            bool written = fd >= 0 && write(fd, script.data(), script.size()) == static_cast<ssize_t>(script.size());
            if (fd >= 0)
                close(fd);
            if (!written) {
                failToStart("cannot write the stand-in's script");
                return;
            }
            command.push_back(base::core::String("--script"));
            command.push_back(base::core::String(path));
        }
        for (std::string const& argument : arguments)
            command.push_back(base::core::String(argument));
        mProcess = new base::core::ChildProcess;
        try {
            mProcess->launch(command, nullptr);
        } catch (base::core::Exception const& e) {
            mProcess = nullptr;
            failToStart("cannot start the stand-in: " + e.getMessage().getStdString());
            return;
        }
        // Priority 4 is the normal level.
        mReader = new base::core::LambdaThread([this] { readReport(); }, "Stand-in Report", 4);
        mReader->start();
        std::string port = waitFor("PORT ", startSeconds);
        if (!port.empty())
            mPort = static_cast<unsigned int>(std::stoul(port.substr(5)));
    }

    ~StandIn() {
        // Killed and collected by the process object; its end of the FIFO closes with it.
        mProcess = nullptr;
        stopReader();
        for (int fd : {mReport, mStop[0], mStop[1]}) {
            if (fd >= 0)
                close(fd);
        }
        if (!mDirectory.empty()) {
            unlink((mDirectory + "/report").c_str());
            unlink((mDirectory + "/script").c_str());
            rmdir(mDirectory.c_str());
        }
    }

    StandIn(StandIn const&) = delete;
    StandIn& operator=(StandIn const&) = delete;

    // 0 when the program did not start listening (the test has failed then).
    unsigned int getPort() const { return mPort; }

    // The first line that begins with the prefix and no earlier wait took; the test fails and "" is
    // returned when none comes in time or the report ends first.
    std::string waitFor(std::string const& prefix, double seconds = testsupport::HANG_SECONDS) {
        auto deadline = deadlineAfter(seconds);
        base::core::LockGuard guard(mMutex);
        for (size_t next = 0;; ++next) {
            while (next >= mLines.size()) {
                double left = secondsUntil(deadline);
                if (mEnded || left <= 0) {
                    ADD_FAILURE() << "the stand-in reported no line \"" << prefix << "\"; its report:\n" << reportLocked();
                    return std::string();
                }
                mCondition.timedWait(guard, left);
            }
            if (!mTaken[next] && mLines[next].compare(0, prefix.size(), prefix) == 0) {
                mTaken[next] = true;
                return mLines[next];
            }
        }
    }

    // Waits for the end of the report and collects the program: its exit status, -1 when a signal
    // ended it; the test fails when the report does not end in time.
    int waitForExit(double seconds = testsupport::HANG_SECONDS) {
        auto deadline = deadlineAfter(seconds);
        {
            base::core::LockGuard guard(mMutex);
            while (!mEnded && secondsUntil(deadline) > 0)
                mCondition.timedWait(guard, secondsUntil(deadline));
            if (!mEnded) {
                ADD_FAILURE() << "the stand-in did not end; its report:\n" << reportLocked();
                return -1;
            }
        }
        if (!mProcess)
            return -1;
        int status = mProcess->waitForExit();
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Every line read so far, in order.
    std::vector<std::string> getLines() {
        base::core::LockGuard guard(mMutex);
        return mLines;
    }
    std::string report() {
        base::core::LockGuard guard(mMutex);
        return reportLocked();
    }

private:
    static std::chrono::steady_clock::time_point deadlineAfter(double seconds) {
        return std::chrono::steady_clock::now() +
               std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
    }
    static double secondsUntil(std::chrono::steady_clock::time_point deadline) {
        return std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
    }

    // Later waits fail at once.
    void failToStart(std::string const& why) {
        ADD_FAILURE() << why;
        mEnded = true;
    }

    std::string reportLocked() const {
        std::string text;
        for (std::string const& line : mLines)
            text += line + "\n";
        return text;
    }

    // The reader thread: lines as they come, until the program closes its end or the owner stops it.
    void readReport() {
        std::string pending;
        for (;;) {
            pollfd descriptors[] = {{mReport, POLLIN, 0}, {mStop[0], POLLIN, 0}};
            int ready = poll(descriptors, 2, -1);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready < 0 || descriptors[1].revents != 0)
                break;
            char buffer[4096];
            ssize_t count = read(mReport, buffer, sizeof buffer);
            if (count < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (count <= 0)
                break;
            pending.append(buffer, static_cast<size_t>(count));
            base::core::LockGuard guard(mMutex);
            for (size_t newline = pending.find('\n'); newline != std::string::npos; newline = pending.find('\n')) {
                mLines.push_back(pending.substr(0, newline));
                mTaken.push_back(false);
                pending.erase(0, newline + 1);
            }
            mCondition.notifyAll();
        }
        base::core::LockGuard guard(mMutex);
        mEnded = true;
        mCondition.notifyAll();
    }

    void stopReader() {
        if (!mReader)
            return;
        char stop = 1;
        if (write(mStop[1], &stop, 1) != 1)
            ADD_FAILURE() << "cannot stop the stand-in's report reader";
        mReader->join();
        mReader = nullptr;
    }

    std::string mDirectory;
    int mReport = -1;
    int mStop[2] = {-1, -1};
    base::core::SmartPtr<base::core::ChildProcess> mProcess;
    base::core::SmartPtr<base::core::LambdaThread> mReader;
    unsigned int mPort = 0;
    base::core::Mutex mMutex;
    base::core::ConditionVariable mCondition;
    bool mEnded = false;
    std::vector<std::string> mLines;
    std::vector<bool> mTaken;
};

// The id of document 5's transport as the stand-in serves it: the trees are made the same way in every
// run, so a run that only lists them tells the id a later run starts with (an application's share may
// replace that object soon after login). 0 when the listing holds no transport.
inline int32_t listedTransportId() {
    StandIn listing({"--document-id", "5"}, "exit 0\n");
    EXPECT_EQ(listing.waitForExit(), 0);
    std::string const prefix = "OBJECT document:5 ";
    for (std::string const& line : listing.getLines()) {
        if (line.rfind(prefix, 0) != 0)
            continue;
        size_t const idEnd = line.find(' ', prefix.size());
        if (idEnd != std::string::npos && line.compare(idEnd, 11, " transport ") == 0)
            return std::stoi(line.substr(prefix.size(), idEnd - prefix.size()));
    }
    return 0;
}

} // namespace standin
