/*
 * Keeps a tree of inotify watches in step with the directories on disk and turns raw events into
 * relative paths. A scan recurses through addSubHierarchy, addEntry and addChildDirectory, which
 * share one `scanning` stack. An event travels down through dispatch to the watcher holding its
 * descriptor; handle then reports it up through the parents and adds or removes a child. Scans and
 * events may run on different threads and meet at mChildren, under mMutex.
 */
#include "jni/filenotifyjni/DirectoryWatcher.h"

#include "jni/filenotifyjni/FileNotificationSystem.h"
#include "jni/filenotifyjni/FileSystemWatcher.h"

#include "base/core/Process.h"
#include "base/core/StandardStreams.h"

#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quenda_jni::file_notification {

using base::core::String;
using base::core::StringBuilder;

namespace {

constexpr int MAX_LINK_HOPS = 40;
constexpr size_t MAX_LINK_TARGET = 4096;

std::string directoryOf(std::string const& path) {
    size_t slash = path.rfind('/');
    // "name" gives ".", "/etc" gives "/" and "/a/b" gives "/a".
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// "." and ".." elements and repeated separators taken out of an absolute path.
std::string normalise(std::string const& path) {
    // Works on the text alone: "/a/./b//../c" collects a and b, drops b at "..", and ends as
    // "/a/c". A ".." at the root has nothing to drop and is ignored.
    std::vector<std::string> elements;
    size_t at = 0;
    while (at <= path.size()) {
        size_t slash = path.find('/', at);
        if (slash == std::string::npos)
            slash = path.size();
        std::string element = path.substr(at, slash - at);
        if (element == "..") {
            if (!elements.empty())
                elements.pop_back();
        } else if (!element.empty() && element != ".") {
            elements.push_back(element);
        }
        at = slash + 1;
    }
    std::string result;
    for (std::string const& element : elements)
        result += "/" + element;
    return result.empty() ? "/" : result;
}

bool isSameOrAncestor(std::string const& ancestor, std::string const& path) {
    // The character after the prefix must be a separator, so "/a/b" is no ancestor of "/a/bc". The
    // root is the exception because it already ends in one.
    return path == ancestor || (path.starts_with(ancestor) && (ancestor == "/" || path[ancestor.size()] == '/'));
}

// Follows the link until the path is no link; relative targets count from the link's own directory. Empty
// when a link cannot be read or the chain is too long (a cycle).
std::string resolveLink(std::string const& link) {
    std::string path = link;
    for (int hop = 0; hop < MAX_LINK_HOPS; ++hop) {
        struct stat status{};
        if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return normalise(path);
        char target[MAX_LINK_TARGET];
        ssize_t length = readlink(path.c_str(), target, sizeof target);
        if (length < 0)
            return std::string();
        // readlink writes no terminating zero, so the string has to be built from the returned
        // length.
        std::string next(target, static_cast<size_t>(length));
        path = next.starts_with("/") ? next : directoryOf(path) + "/" + next;
    }
    return std::string();
}

void printError(std::string const& text) {
    base::core::getError()->writeLine(String(text));
    base::core::getError()->flush();
}

} // namespace

DirectoryWatcher::DirectoryWatcher(FileSystemWatcher& tree, Watcher& parent, String name, std::string const& path)
    : mTree(tree), mParent(parent), mName(std::move(name)),
      mWatchDescriptor(inotify_add_watch(tree.getSystem().getFd(), path.c_str(), tree.getMask())) {}

DirectoryWatcher::~DirectoryWatcher() {
    mChildren.clear();
    if (mWatchDescriptor >= 0)
        inotify_rm_watch(mTree.getSystem().getFd(), mWatchDescriptor);
}

void DirectoryWatcher::fileCreated(String const& path) {
    // Only the root has an empty name and passes the path on unchanged. A file "c" in directory
    // "b" below "a" leaves b as "b/c" and a as "a/b/c".
    mParent.fileCreated(mName.isEmpty() ? path : String(StringBuilder(mName) + "/" + path));
}

void DirectoryWatcher::fileDeleted(String const& path) {
    mParent.fileDeleted(mName.isEmpty() ? path : String(StringBuilder(mName) + "/" + path));
}

void DirectoryWatcher::fileModified(String const& path) {
    mParent.fileModified(mName.isEmpty() ? path : String(StringBuilder(mName) + "/" + path));
}

void DirectoryWatcher::appendPath(StringBuilder& path) const {
    // The parent goes first, so the path grows from the root downwards. A directory reached
    // through a link appears under the link's name, not its target's.
    mParent.appendPath(path);
    if (!mName.isEmpty()) {
        path.append("/");
        path.append(mName);
    }
}

bool DirectoryWatcher::dispatch(inotify_event const& event) {
    if (event.wd == mWatchDescriptor) {
        // Tested in this order: a move reports like a deletion or a creation.
        if (event.mask & IN_CREATE)
            handle(Kind::CREATED, event);
        else if (event.mask & IN_DELETE)
            handle(Kind::DELETED, event);
        else if (event.mask & (IN_MODIFY | IN_CLOSE_WRITE))
            handle(Kind::MODIFIED, event);
        else if (event.mask & IN_MOVED_FROM)
            handle(Kind::DELETED, event);
        else if (event.mask & IN_MOVED_TO)
            handle(Kind::CREATED, event);
        return true;
    }
    // Held while the children dispatch, so a scan on another thread cannot change mChildren during
    // the loop; it waits to add its child.
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    for (std::shared_ptr<DirectoryWatcher> const& child : mChildren)
        if (child->dispatch(event))
            return true;
    return false;
}

void DirectoryWatcher::handle(Kind kind, inotify_event const& event) {
    String name(event.name);
    bool directory = (event.mask & IN_ISDIR) != 0 && mTree.isWatchingSubDirectories();
    switch (kind) {
    case Kind::MODIFIED:
        fileModified(name);
        break;
    case Kind::DELETED:
        fileDeleted(name);
        if (directory)
            removeChild(name);
        break;
    case Kind::CREATED: {
        fileCreated(name);
        if (directory) {
            // The event carries only the entry's own name, so the absolute path for the new watch
            // is put together from the root.
            StringBuilder path;
            appendPath(path);
            path.append("/");
            path.append(name);
            std::vector<std::string> scanning;
            addChildDirectory(event.name, String(path).getStdString(), scanning);
        }
        break;
    }
    }
}

void DirectoryWatcher::removeChild(String const& name) {
    // Declared before the lock and so destroyed after it: the removed subtree takes down its
    // watches when mMutex is free again, unless a running scan still holds the child.
    std::shared_ptr<DirectoryWatcher> removed;
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    for (auto child = mChildren.begin(); child != mChildren.end(); ++child) {
        if ((*child)->getName() == name) {
            removed = *child;
            mChildren.erase(child);
            break;
        }
    }
}

void DirectoryWatcher::addSubHierarchy(std::string const& path, std::vector<std::string>& scanning) {
    DIR* directory = opendir(path.c_str());
    if (!directory) {
        printError("Could not read directory contents: " + path);
        return;
    }
    // Pushed only once the directory is open, so the early return above leaves the stack balanced
    // with the pop at the end.
    scanning.push_back(path);
    // Each level of the recursion tests the same flag, so one stop unwinds the whole scan, and
    // each level still closes its directory.
    while (!mTree.isStopped()) {
        dirent* entry = readdir(directory);
        if (!entry)
            break;
        std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        addEntry(path + "/" + name, name, scanning);
    }
    closedir(directory);
    scanning.pop_back();
}

void DirectoryWatcher::addEntry(std::string const& entryPath, std::string const& name, std::vector<std::string>& scanning) {
    struct stat status{};
    // lstat describes a link itself, not its target, so links take the checked route below instead
    // of passing as directories.
    if (lstat(entryPath.c_str(), &status) != 0) {
        printError("Error reading file information using stat for file: \"" + entryPath +
                   "\": " + base::core::getSystemError().getStdString());
        return;
    }
    if (S_ISDIR(status.st_mode)) {
        addChildDirectory(name, entryPath, scanning);
        return;
    }
    if (!S_ISLNK(status.st_mode))
        return;
    std::string target = resolveLink(entryPath);
    std::string link = normalise(entryPath);
    // A target above the link would be scanned again without end: "/r/a/up" pointing to ".."
    // resolves to "/r", an ancestor of the link, and is skipped.
    if (target.empty() || target == link || isSameOrAncestor(target, link))
        return;
    // Catches loops that pass through an earlier link. With "/r/l" leading to "/x", the link
    // "/x/back" to "/r" has no ancestor in its target, but "/r" is still on the stack.
    for (std::string const& scanned : scanning)
        if (isSameOrAncestor(target, normalise(scanned)))
            return;
    if (stat(target.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
        addChildDirectory(name, target, scanning);
}

void DirectoryWatcher::addChildDirectory(std::string const& name, std::string const& path, std::vector<std::string>& scanning) {
    std::shared_ptr<DirectoryWatcher> child;
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        String childName(name);
        // A scan and a creation event can both find the same directory. Check and insertion share
        // one lock, so the first one adds the child and the other returns here.
        for (std::shared_ptr<DirectoryWatcher> const& existing : mChildren)
            if (existing->getName() == childName)
                return;
        child = std::make_shared<DirectoryWatcher>(mTree, *this, childName, path);
        // A child without a watch is dropped before it enters the list, and nothing below it is
        // scanned.
        if (child->getWatchDescriptor() < 0)
            return;
        mChildren.push_back(child);
    }
    // Runs without this directory's lock, so events for its children need not wait for the scan of
    // a whole subtree.
    child->addSubHierarchy(path, scanning);
}

} // namespace quenda_jni::file_notification
