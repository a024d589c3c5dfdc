/*
 * Reads inotify events in batches and offers each named one to all registered trees. mMutex is
 * held for a whole batch, so once remove returns, no report is running for that tree. The mutex is
 * not recursive: a report must not call add or remove. The watchers are borrowed, not owned.
 */
#include "jni/filenotifyjni/FileNotificationSystem.h"

#include "jni/filenotifyjni/FileSystemWatcher.h"

#include "base/core/Exception.h"
#include "base/core/Process.h"

#include <algorithm>
#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

namespace quenda_jni::file_notification {

namespace {
constexpr size_t READ_SIZE = 32768;
}

FileNotificationSystem::FileNotificationSystem() : mFd(inotify_init1(IN_CLOEXEC)) {
    if (mFd < 0)
        throw base::core::IOException(base::core::String(
            "Could not create the file notification instance: " + base::core::getSystemError().getStdString()));
}

FileNotificationSystem::~FileNotificationSystem() {
    close(mFd);
}

void FileNotificationSystem::add(FileSystemWatcher* watcher) {
    std::lock_guard<std::mutex> lock(mMutex);
    mWatchers.push_back(watcher);
}

void FileNotificationSystem::remove(FileSystemWatcher* watcher) {
    std::lock_guard<std::mutex> lock(mMutex);
    mWatchers.erase(std::remove(mWatchers.begin(), mWatchers.end(), watcher), mWatchers.end());
}

bool FileNotificationSystem::readOnce() {
    alignas(inotify_event) uint8_t buffer[READ_SIZE];
    ssize_t length = read(mFd, buffer, sizeof buffer);
    // An interrupted read counts as success, so the caller's loop simply tries again.
    if (length < 0)
        return errno == EINTR;
    dispatch(buffer, static_cast<size_t>(length));
    return true;
}

void FileNotificationSystem::dispatch(uint8_t const* events, size_t length) {
    std::lock_guard<std::mutex> lock(mMutex);
    for (size_t at = 0; at + sizeof(inotify_event) <= length;) {
        auto const* event = reinterpret_cast<inotify_event const*>(events + at);
        // Advances before the checks, so `continue` reaches the next event. Events without a name
        // concern the watched directory itself or the queue and are skipped.
        at += sizeof(inotify_event) + event->len;
        if (event->len == 0 || at > length)
            continue;
        // Does not stop at the first taker: trees watching the same directory get the same
        // descriptor from the one inotify instance.
        for (FileSystemWatcher* watcher : mWatchers)
            watcher->dispatch(*event);
    }
}

} // namespace quenda_jni::file_notification
