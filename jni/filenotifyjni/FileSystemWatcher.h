// One watched tree (see Watcher.h): the root DirectoryWatcher, the root path, the inotify mask and
// whether sub-directories are watched. The three reports are left to the derived class (the Java
// object's methods for LinuxFileSystemWatcher). Created and destroyed on any thread; reports arrive on
// the read-loop thread only.
#pragma once

#include "jni/filenotifyjni/DirectoryWatcher.h"

#include <atomic>
#include <memory>

namespace quenda_jni::file_notification {

class FileNotificationSystem;

// The event bits of the Java side.
enum EventBits : int32_t {
    CREATED = 1,
    DELETED = 2,
    MODIFIED = 4,
    MOVED = 8,
    CLOSED_AFTER_WRITING = 16,
};

uint32_t inotifyMaskOf(int32_t events);

// Events reach a watcher only once its creator registered it with the system (after construction).
class FileSystemWatcher : public Watcher {
public:
    // Watches the root; a root that cannot be watched gives a tree that never reports anything.
    FileSystemWatcher(FileNotificationSystem& system, base::core::String const& path, int32_t events,
                      bool watchSubDirectories);
    ~FileSystemWatcher() override;

    void appendPath(base::core::StringBuilder& path) const override;

    // Adds the watchers below the root on the calling thread, until done or stopped.
    void addSubHierarchyWatchers();
    // A running or later scan of this tree ends at its next directory entry.
    void stopAddingSubHierarchyWatchers() noexcept { mStopped.store(true); }
    bool isStopped() const noexcept { return mStopped.load(); }

    // Hands an event to the root; true when a directory of this tree handled it.
    bool dispatch(inotify_event const& event);

    FileNotificationSystem& getSystem() const noexcept { return mSystem; }
    uint32_t getMask() const noexcept { return mMask; }
    bool isWatchingSubDirectories() const noexcept { return mWatchSubDirectories; }
    bool hasRoot() const noexcept { return mRoot != nullptr; }

private:
    FileNotificationSystem& mSystem;
    std::shared_ptr<DirectoryWatcher> mRoot;
    base::core::String mPath;
    uint32_t mMask;
    bool mWatchSubDirectories;
    std::atomic<bool> mStopped{false};
};

} // namespace quenda_jni::file_notification
