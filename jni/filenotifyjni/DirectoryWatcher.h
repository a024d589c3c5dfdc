// One watched directory of a tree (see Watcher.h): its inotify watch and the watchers of its
// sub-directories. The child list is guarded by the directory's own mutex; children are shared so that
// a scan that is still adding below a child keeps it alive while an event removes it. Any thread.
#pragma once

#include "jni/filenotifyjni/Watcher.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct inotify_event;

namespace quenda_jni::file_notification {

class FileSystemWatcher;

class DirectoryWatcher : public Watcher {
public:
    // Watches `path` with the tree's mask; a directory that cannot be watched gets no descriptor (-1).
    DirectoryWatcher(FileSystemWatcher& tree, Watcher& parent, base::core::String name, std::string const& path);
    // Removes the watch; the children go with it.
    ~DirectoryWatcher() override;

    void fileCreated(base::core::String const& path) override;
    void fileDeleted(base::core::String const& path) override;
    void fileModified(base::core::String const& path) override;
    void appendPath(base::core::StringBuilder& path) const override;

    int getWatchDescriptor() const noexcept { return mWatchDescriptor; }
    base::core::String const& getName() const noexcept { return mName; }

    // Handles the event when it is for this directory, else hands it to the children, depth first.
    // Returns true when a directory of the tree handled it.
    bool dispatch(inotify_event const& event);

    // Adds the watchers of every directory below this one (links to directories followed, loops
    // avoided); `scanning` holds the paths of the directories being scanned further up.
    void addSubHierarchy(std::string const& path, std::vector<std::string>& scanning);

private:
    enum class Kind { CREATED, DELETED, MODIFIED };
    void handle(Kind kind, inotify_event const& event);
    void addEntry(std::string const& entryPath, std::string const& name, std::vector<std::string>& scanning);
    void addChildDirectory(std::string const& name, std::string const& path, std::vector<std::string>& scanning);
    void removeChild(base::core::String const& name);

    FileSystemWatcher& mTree;
    Watcher& mParent;
    base::core::String mName;
    int32_t mWatchDescriptor;
    std::recursive_mutex mMutex;
    std::vector<std::shared_ptr<DirectoryWatcher>> mChildren;
};

} // namespace quenda_jni::file_notification
