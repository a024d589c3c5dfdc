#include "base/core/Assert.h"
#include "base/core/Exception.h"
#include "base/core/Thread.h"

#include "base/test/ChildTestProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <regex>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace base::core;
using quenda_test::crashingChildEnvironment;
using quenda_test::readWholeFile;
using quenda_test::runTestInChild;
using quenda_test::splitLines;
using quenda_test::TemporaryDirectory;
using quenda_test::writeWholeFile;

namespace {

volatile bool gStopRecursing = false;

__attribute__((noinline)) int overflowTheStack(int depth) {
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (gStopRecursing)
        return frame[0];
    return overflowTheStack(depth + 1) + frame[0];
}

// A thread of the base library whose run overflows its stack; the main thread waits for it.
class OverflowingThread : public Thread {
public:
    OverflowingThread() : Thread("Overflowing") {}
    void run() override { overflowTheStack(0); }
};

[[noreturn]] void throwUncaught(std::string const& kind) {
    if (kind == "exception-base")
        throw IOException(String("disk on fire"));
    if (kind == "exception-std")
        throw std::runtime_error("bad things");
    throw 42;
}

// The child side: crashes in the way it is told to, in the temporary directory it was started in.
TEST(CrashChild, DISABLED_Run) {
    char const* childCase = quenda_test::getChildCase();
    if (!childCase)
        GTEST_SKIP() << "started by the crash tests only";
    std::string mode(childCase);
    applicationStarting(String("APP"));
    if (mode == "segv")
        simulateCrash();
    if (mode == "bus")
        raise(SIGBUS);
    if (mode == "overflow")
        overflowTheStack(0);
    if (mode == "thread-overflow") {
        SmartPtr<OverflowingThread> thread(new OverflowingThread);
        thread->start();
        thread->join();
    }
    if (mode.rfind("exception-", 0) == 0) {
        // Through a noexcept frame, so that the test framework cannot catch it.
        [&]() noexcept { throwUncaught(mode); }();
    }
    _exit(99); // not reached when the handler works
}

struct CrashOutcome {
    quenda_test::ChildResult child;
    std::string crashFile;
    bool crashFileExists = false;
    mode_t crashFileMode = 0;
};

CrashOutcome crashChild(TemporaryDirectory const& directory, char const* mode) {
    CrashOutcome outcome;
    outcome.child = runTestInChild("CrashChild.DISABLED_Run", mode, directory.path(), crashingChildEnvironment());
    struct stat info;
    std::string path = directory.file("APP_CRASH.txt");
    if (lstat(path.c_str(), &info) == 0) {
        outcome.crashFileExists = true;
        outcome.crashFileMode = info.st_mode;
        outcome.crashFile = readWholeFile(path);
    }
    return outcome;
}

// Every line "<index>.    <frame>", the indices counting from 0.
void expectFrames(std::vector<std::string> const& lines, size_t first, size_t minimum) {
    ASSERT_GE(lines.size(), first + minimum);
    for (size_t i = first; i < lines.size(); ++i) {
        std::string prefix = std::to_string(i - first) + ".    ";
        EXPECT_EQ(lines[i].rfind(prefix, 0), 0u) << lines[i];
        EXPECT_GT(lines[i].size(), prefix.size()) << lines[i];
    }
}

TEST(CrashTest, CrashSignalsLeaveTheStackTraceInTheCrashFile) {
    for (char const* mode : {"segv", "bus", "overflow", "thread-overflow"}) {
        TemporaryDirectory directory;
        CrashOutcome outcome = crashChild(directory, mode);
        EXPECT_TRUE(outcome.child.exitedWith(1)) << mode << " status " << outcome.child.status << "\n"
                                                 << outcome.child.err;
        ASSERT_TRUE(outcome.crashFileExists) << mode << "\n" << outcome.child.err;
        EXPECT_TRUE(S_ISREG(outcome.crashFileMode));
        EXPECT_EQ(outcome.crashFileMode & 0777, 0600u) << mode;
        expectFrames(splitLines(outcome.crashFile), 0, 3);
    }
}

TEST(CrashTest, UncaughtExceptionsAreNamedBeforeTheTrace) {
    struct Case {
        char const* mode;
        char const* firstLine;
    } const cases[] = {
        {"exception-base", "Terminated due to exception: disk on fire"},
        {"exception-std", "Terminated due to exception: bad things"},
        {"exception-other", "Terminated due to exception: unknown..."},
    };
    for (auto const& c : cases) {
        TemporaryDirectory directory;
        CrashOutcome outcome = crashChild(directory, c.mode);
        EXPECT_TRUE(outcome.child.exitedWith(1)) << c.mode << " status " << outcome.child.status << "\n"
                                                 << outcome.child.err;
        ASSERT_TRUE(outcome.crashFileExists) << c.mode;
        EXPECT_EQ(outcome.crashFileMode & 0777, 0600u);
        std::vector<std::string> lines = splitLines(outcome.crashFile);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], c.firstLine);
        expectFrames(lines, 1, 3);
    }
}

TEST(CrashTest, CrashFileReplacesAnEarlierOne) {
    TemporaryDirectory directory;
    writeWholeFile(directory.file("APP_CRASH.txt"), std::string(100000, 'o'));
    CrashOutcome outcome = crashChild(directory, "segv");
    EXPECT_TRUE(outcome.child.exitedWith(1));
    EXPECT_EQ(outcome.crashFile.find('o' + std::string(10, 'o')), std::string::npos);
    expectFrames(splitLines(outcome.crashFile), 0, 3);
}

TEST(CrashTest, CrashFileDoesNotFollowASymbolicLink) {
    for (char const* mode : {"segv", "exception-std"}) {
        TemporaryDirectory directory;
        std::string victim = directory.file("victim.txt");
        writeWholeFile(victim, "keep me");
        ASSERT_EQ(symlink(victim.c_str(), directory.file("APP_CRASH.txt").c_str()), 0);
        CrashOutcome outcome = crashChild(directory, mode);
        EXPECT_TRUE(outcome.child.exitedWith(1)) << mode << " status " << outcome.child.status;
        EXPECT_TRUE(S_ISLNK(outcome.crashFileMode)) << mode;
        EXPECT_EQ(readWholeFile(victim), "keep me") << mode;
    }
}

} // namespace
