// The watching code without a JVM: a tree watcher that records its reports, read through a private
// inotify instance.
#include "jni/filenotifyjni/FileNotificationSystem.h"
#include "jni/filenotifyjni/FileSystemWatcher.h"

#include "base/test/ChildTestProcess.h"
#include "base/test/HangBound.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <poll.h>

namespace {

using namespace quenda_jni::file_notification;
using ::testing::ElementsAre;

// Stores the callbacks as "kind path" lines in the order they come. The vector has no lock: the
// tests start no thread and read the events themselves through readUntil().
class RecordingWatcher : public FileSystemWatcher {
public:
    using FileSystemWatcher::FileSystemWatcher;
    void fileCreated(base::core::String const& path) override { reports.push_back("created " + path.getStdString()); }
    void fileDeleted(base::core::String const& path) override { reports.push_back("deleted " + path.getStdString()); }
    void fileModified(base::core::String const& path) override { reports.push_back("modified " + path.getStdString()); }
    std::vector<std::string> reports;
};

// Reads until the watcher reported `last` (the bound only stops a hang).
void readUntil(FileNotificationSystem& system, RecordingWatcher const& watcher, std::string const& last) {
    // The deadline is set once for the whole wait. Polling for at most 100 ms at a time lets the
    // condition be checked again even when no event comes.
    for (auto const deadline = testsupport::hangDeadline();
         (watcher.reports.empty() || watcher.reports.back() != last) && std::chrono::steady_clock::now() < deadline;) {
        pollfd ready{system.getFd(), POLLIN, 0};
        if (poll(&ready, 1, 100) > 0)
            system.readOnce();
    }
}

TEST(FileSystemWatcher, StoppedScanAddsNoWatchesBelowTheRoot) {
    quenda_test::TemporaryDirectory root;
    std::filesystem::create_directories(root.file("sub"));
    FileNotificationSystem system;
    RecordingWatcher watcher(system, base::core::String(root.path()), CREATED, true);
    system.add(&watcher);
    // Stopping comes before the scan, so the scan finds the stop already set and leaves sub
    // unwatched; the root's own watch stays.
    watcher.stopAddingSubHierarchyWatchers();
    watcher.addSubHierarchyWatchers();
    // Written before "last", so if sub were watched its report would precede the one that ends the
    // wait.
    quenda_test::writeWholeFile(root.file("sub/unseen"), "");
    quenda_test::writeWholeFile(root.file("last"), "");
    readUntil(system, watcher, "created last");
    EXPECT_THAT(watcher.reports, ElementsAre("created last"));
    // The system was handed a pointer to this local watcher, which is destroyed before the system
    // is.
    system.remove(&watcher);
}

TEST(FileSystemWatcher, UnwatchableRootReportsNothing) {
    FileNotificationSystem system;
    RecordingWatcher watcher(system, base::core::String("/nonexistent/root"), CREATED, true);
    EXPECT_FALSE(watcher.hasRoot());
    // Without a root the scan has nothing to start from and must simply return.
    watcher.addSubHierarchyWatchers();
}

TEST(FileSystemWatcher, MaskOfTheEventBits) {
    EXPECT_EQ(inotifyMaskOf(1), 0x100u);
    EXPECT_EQ(inotifyMaskOf(2), 0x200u);
    EXPECT_EQ(inotifyMaskOf(4), 0x2u);
    EXPECT_EQ(inotifyMaskOf(8), 0x40u | 0x80u);
    EXPECT_EQ(inotifyMaskOf(16), 0x8u);
    // All the bits together: 0x100 + 0x200 + 0x2 + 0x40 + 0x80 + 0x8 = 0x3CA.
    EXPECT_EQ(inotifyMaskOf(31), 0x3CAu);
}

} // namespace
