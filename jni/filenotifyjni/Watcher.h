// Watching directory trees through inotify, reported as paths relative to the watched root.
//
// One FileNotificationSystem (one inotify descriptor) serves the process; its read loop runs on one
// thread and makes every report. A FileSystemWatcher is one watched tree: its root DirectoryWatcher owns
// the watchers of the sub-directories, each of which hands its reports up to its parent with its name
// in front, until the FileSystemWatcher receives the path relative to the root. Lock order: the
// system's watcher list, then the directory watchers from the root downwards.
#pragma once

#include "base/core/StringBuilder.h"
#include "base/core/String.h"

namespace quenda_jni::file_notification {

class Watcher {
public:
    virtual ~Watcher() = default;
    virtual void fileCreated(base::core::String const& path) = 0;
    virtual void fileDeleted(base::core::String const& path) = 0;
    virtual void fileModified(base::core::String const& path) = 0;
    // Appends this watcher's absolute path.
    virtual void appendPath(base::core::StringBuilder& path) const = 0;
};

} // namespace quenda_jni::file_notification
