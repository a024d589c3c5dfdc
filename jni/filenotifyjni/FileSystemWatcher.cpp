/*
 * Ties one root directory to the shared inotify instance and translates the Java event bits into
 * its mask. Events enter through dispatch and go down to the root; reports come back up to the
 * derived class.
 */
#include "jni/filenotifyjni/FileSystemWatcher.h"

#include "jni/filenotifyjni/FileNotificationSystem.h"

#include <sys/inotify.h>

namespace quenda_jni::file_notification {

uint32_t inotifyMaskOf(int32_t events) {
    // 9, for example, is CREATED and MOVED (1 + 8) and sets IN_CREATE, IN_MOVED_FROM and
    // IN_MOVED_TO.
    uint32_t mask = 0;
    if (events & CREATED)
        mask |= IN_CREATE;
    if (events & DELETED)
        mask |= IN_DELETE;
    if (events & MODIFIED)
        mask |= IN_MODIFY;
    if (events & MOVED)
        mask |= IN_MOVED_FROM | IN_MOVED_TO;
    if (events & CLOSED_AFTER_WRITING)
        mask |= IN_CLOSE_WRITE;
    return mask;
}

FileSystemWatcher::FileSystemWatcher(FileNotificationSystem& system, base::core::String const& path, int32_t events,
                                     bool watchSubDirectories)
    : mSystem(system), mPath(path), mMask(inotifyMaskOf(events)), mWatchSubDirectories(watchSubDirectories) {
    // The root's constructor reads mSystem and mMask through this object, so both must be
    // initialised before it.
    auto root = std::make_shared<DirectoryWatcher>(*this, *this, base::core::String(), path.getStdString());
    if (root->getWatchDescriptor() >= 0)
        mRoot = root;
}

FileSystemWatcher::~FileSystemWatcher() = default;

void FileSystemWatcher::appendPath(base::core::StringBuilder& path) const {
    path.append(mPath);
}

void FileSystemWatcher::addSubHierarchyWatchers() {
    if (!mRoot)
        return;
    std::vector<std::string> scanning;
    mRoot->addSubHierarchy(mPath.getStdString(), scanning);
}

bool FileSystemWatcher::dispatch(inotify_event const& event) {
    return mRoot && mRoot->dispatch(event);
}

} // namespace quenda_jni::file_notification
