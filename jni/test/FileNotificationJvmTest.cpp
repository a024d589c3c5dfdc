// filenotifyjni loaded by a real JVM: the Java watcher's callbacks against changes the test makes, and
// against what inotifywait reports for the same changes.
#include "jni/test/JvmTestSupport.h"

#include "base/test/HangBound.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

namespace jni_test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A JVM running the probe, with a sentinel watcher on a directory of its own: a change there is
// reported after every event that came before it, so waiting for it shows that nothing else came.
class WatchingJvm {
public:
    // Members are initialised in declaration order, so the temporary directory exists before the
    // JVM starts and before the sentinel's directory is made below it.
    WatchingJvm() : mJava("quenda.test.FileWatchProbe", {}) {
        fs::create_directories(sentinelDirectory());
        // The number is a sum of event bits, here 1 for creations, and the last word says whether
        // the directories below are watched too. The call sits in command() because ASSERT_TRUE
        // returns from its function and so cannot be used in a constructor.
        command("watch sentinel " + sentinelDirectory() + " 1 false");
    }

    // Sends one line to the probe and waits until it is echoed after "ok ", so changes made after
    // this call come after the probe has answered. A failed ASSERT_TRUE leaves just this function;
    // the calling test goes on.
    void command(std::string const& line) {
        mJava.writeLine(line);
        std::vector<std::string> before;
        ASSERT_TRUE(mJava.waitForLine("ok " + line, &before)) << mJava.errorOutput();
        // Reports that arrive ahead of the answer would be lost with the lines waitForLine()
        // skips. They are kept here for the next reports().
        mPending.insert(mPending.end(), before.begin(), before.end());
    }

    // Every report up to now, in order.
    std::vector<std::string> reports() {
        // The number makes each marker a new file with its own creation report, so a later call
        // cannot stop at the line of an earlier marker.
        std::string marker = "mark" + std::to_string(mMarks++);
        quenda_test::writeWholeFile(sentinelDirectory() + "/" + marker, "");
        std::vector<std::string> lines;
        EXPECT_TRUE(mJava.waitForLine("sentinel created " + marker, &lines)) << mJava.errorOutput();
        // The kept lines were read before the ones just collected, so they go in front; clearing
        // them afterwards keeps a report from being returned twice.
        lines.insert(lines.begin(), mPending.begin(), mPending.end());
        mPending.clear();
        return lines;
    }

    // The constructor does not create this directory: a test makes it, with what it needs inside,
    // before it sends "watch".
    std::string root() const { return mDirectory.path() + "/root"; }
    std::string errorOutput() const { return mJava.errorOutput(); }

private:
    // Lies beside root(), not below it, so the marker files do not show up in the reports of a
    // watcher on root().
    std::string sentinelDirectory() const { return mDirectory.path() + "/sentinel"; }

    // Declared before mJava and therefore destroyed after it: the JVM is killed while the
    // directories it watches still exist.
    quenda_test::TemporaryDirectory mDirectory;
    JavaProcess mJava;
    std::vector<std::string> mPending;
    int mMarks = 0;
};

TEST(FileNotificationJvm, CreationOnlyReportsANewFileOnceAndIgnoresChanges) {
    WatchingJvm jvm;
    fs::create_directories(jvm.root());
    jvm.command("watch w " + jvm.root() + " 1 false");
    quenda_test::writeWholeFile(jvm.root() + "/a.txt", "one");
    // The file exists already, so this write makes no creation event, and the removal below is
    // outside the mask of 1.
    quenda_test::writeWholeFile(jvm.root() + "/a.txt", "two");
    fs::remove(jvm.root() + "/a.txt");
    EXPECT_THAT(jvm.reports(), ElementsAre("w created a.txt"));
}

TEST(FileNotificationJvm, MovesInAndOutAreCreationsAndDeletions) {
    WatchingJvm jvm;
    fs::create_directories(jvm.root());
    // A sibling of the watched directory, so the rename crosses the border of the watch but stays
    // within one file system, which rename needs.
    std::string outside = jvm.root() + "/../outside.txt";
    quenda_test::writeWholeFile(outside, "x");
    // Bit 8 stands for moves alone. The plain creation of ignored.txt is therefore not reported,
    // while the two renames arrive as "created" and "deleted".
    jvm.command("watch w " + jvm.root() + " 8 false");
    quenda_test::writeWholeFile(jvm.root() + "/ignored.txt", "created without a move");
    fs::rename(outside, jvm.root() + "/in.txt");
    fs::rename(jvm.root() + "/in.txt", outside);
    EXPECT_THAT(jvm.reports(), ElementsAre("w created in.txt", "w deleted in.txt"));
}

TEST(FileNotificationJvm, DirectoryMadeWhileWatchingIsWatchedAtOnce) {
    WatchingJvm jvm;
    fs::create_directories(jvm.root() + "/old/deep");
    // 7 is 1 + 2 + 4: creations, deletions and modifications. The files written in this test have
    // content, so a "modified" follows each "created".
    jvm.command("watch w " + jvm.root() + " 7 true");
    quenda_test::writeWholeFile(jvm.root() + "/old/deep/d.txt", "d");
    EXPECT_THAT(jvm.reports(), ElementsAre("w created old/deep/d.txt", "w modified old/deep/d.txt"));
    fs::create_directories(jvm.root() + "/x/y");
    // Whether "x/y" is reported depends on whether it came before the watch of x; its watch is there.
    jvm.reports();
    quenda_test::writeWholeFile(jvm.root() + "/x/y/a.txt", "a");
    EXPECT_THAT(jvm.reports(), ElementsAre("w created x/y/a.txt", "w modified x/y/a.txt"));
    // remove_all deletes the contents before the directory itself, so the report for x comes last,
    // whatever is reported for the entries below it.
    fs::remove_all(jvm.root() + "/x");
    std::vector<std::string> removed = jvm.reports();
    EXPECT_EQ(removed.back(), "w deleted x");
}

TEST(FileNotificationJvm, LinkToAnAncestorEndsTheScan) {
    WatchingJvm jvm;
    fs::create_directories(jvm.root() + "/a/b");
    // From a/b, "../.." is the root itself and "absolute" leads back to a; following either would
    // descend for ever. loop1 and loop2 point at each other and resolve to nothing.
    fs::create_directory_symlink("../..", jvm.root() + "/a/b/up");
    fs::create_directory_symlink(jvm.root() + "/a", jvm.root() + "/a/b/absolute");
    fs::create_directory_symlink("loop2", jvm.root() + "/a/loop1");
    fs::create_directory_symlink("loop1", jvm.root() + "/a/loop2");
    fs::create_directories(jvm.root() + "/../target");
    // Resolves to the directory next to root. It is no ancestor, so it is watched, and its file is
    // reported under the link's path, a/linked/t.txt.
    fs::create_directory_symlink("../../target", jvm.root() + "/a/linked");
    jvm.command("watch w " + jvm.root() + " 1 true");
    quenda_test::writeWholeFile(jvm.root() + "/../target/t.txt", "");
    quenda_test::writeWholeFile(jvm.root() + "/a/b/b.txt", "");
    EXPECT_THAT(jvm.reports(), ElementsAre("w created a/linked/t.txt", "w created a/b/b.txt"));
}

TEST(FileNotificationJvm, NothingIsReportedAfterDestroy) {
    WatchingJvm jvm;
    fs::create_directories(jvm.root() + "/sub");
    // 31 sets all five event bits, so a watch left over on root or on sub would show itself by
    // some report.
    jvm.command("watch w " + jvm.root() + " 31 true");
    jvm.command("destroy w");
    quenda_test::writeWholeFile(jvm.root() + "/after.txt", "");
    quenda_test::writeWholeFile(jvm.root() + "/sub/after.txt", "");
    EXPECT_THAT(jvm.reports(), IsEmpty());
}

TEST(FileNotificationJvm, ACallbackThatThrowsIsReportedAndTheLoopGoesOn) {
    WatchingJvm jvm;
    fs::create_directories(jvm.root());
    jvm.command("watch throwing " + jvm.root() + " 1 false");
    quenda_test::writeWholeFile(jvm.root() + "/one", "");
    quenda_test::writeWholeFile(jvm.root() + "/two", "");
    // The second line shows that the exception from the first callback did not end the loop.
    EXPECT_THAT(jvm.reports(), ElementsAre("throwing created one", "throwing created two"));
    EXPECT_THAT(jvm.errorOutput(), ::testing::HasSubstr("callback failed on purpose"));
}

// inotifywait -m -r prints "<directory>/ <EVENTS> <name>"; the watcher's reports for the same changes
// name the same entries with the same kinds.
TEST(FileNotificationJvm, ReportsMatchInotifywait) {
    WatchingJvm jvm;
    fs::create_directories(jvm.root() + "/sub");
    // 3 is creations plus deletions, the same two kinds that inotifywait is asked for below.
    jvm.command("watch w " + jvm.root() + " 3 true");

    quenda_test::TemporaryDirectory logs;
    std::string log = logs.file("inotifywait.log");
    pid_t watcher = fork();
    if (watcher == 0) {
        // With -m inotifywait runs until it is killed; this lets the kernel kill it if the test
        // dies before reaching its own kill().
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(logs.file("inotifywait.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, 1);
        dup2(err, 2);
        execlp("inotifywait", "inotifywait", "-m", "-r", "-e", "create", "-e", "delete", jvm.root().c_str(),
               static_cast<char*>(nullptr));
        // Reached when execlp fails. Without it the child would go on running the test as a second
        // copy.
        _exit(127);
    }
    // inotifywait says "Watches established." on standard error once it listens.
    testsupport::eventually(
        [&] {
            return quenda_test::readWholeFile(logs.file("inotifywait.err")).find("established") != std::string::npos;
        },
        std::chrono::milliseconds(10));

    quenda_test::writeWholeFile(jvm.root() + "/top.txt", "");
    quenda_test::writeWholeFile(jvm.root() + "/sub/inner.txt", "");
    fs::remove(jvm.root() + "/top.txt");
    std::vector<std::string> reports = jvm.reports();
    testsupport::eventually([&] { return quenda_test::splitLines(quenda_test::readWholeFile(log)).size() >= 3; },
                            std::chrono::milliseconds(10));
    // Comes after the wait for three log lines, one per change: inotifywait is a process of its
    // own and may write later than the watcher reports.
    kill(watcher, SIGKILL);
    waitpid(watcher, nullptr, 0);

    std::vector<std::string> reference;
    for (std::string const& line : quenda_test::splitLines(quenda_test::readWholeFile(log))) {
        // "<root>/sub/ CREATE inner.txt" -> "w created sub/inner.txt"
        size_t space = line.find(' ');
        size_t second = line.find(' ', space + 1);
        std::string directory = line.substr(0, space);
        std::string events = line.substr(space + 1, second - space - 1);
        // inotifywait ends the directory with a slash, so cutting the root and one more character
        // leaves "sub/" for an entry in sub and nothing for one directly in the root.
        std::string relative = directory.substr(jvm.root().size() + 1) + line.substr(second + 1);
        reference.push_back(std::string("w ") + (events.starts_with("CREATE") ? "created " : "deleted ") + relative);
    }
    EXPECT_EQ(reports, reference);
    // Comparing with fixed lines as well keeps the test from passing when both lists are empty or
    // wrong in the same way.
    EXPECT_THAT(reports, ElementsAre("w created top.txt", "w created sub/inner.txt", "w deleted top.txt"));
}

} // namespace
} // namespace jni_test
