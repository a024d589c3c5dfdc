// The process's inotify instance and its registered trees (see Watcher.h). The read loop reads events
// in batches of up to 32,768 bytes and hands each named event to every registered tree under the list's
// mutex. Registration and removal from any thread; reading on one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace quenda_jni::file_notification {

class FileSystemWatcher;

class FileNotificationSystem {
public:
    // Creates the inotify instance (blocking reads). Throws IOException.
    FileNotificationSystem();
    ~FileNotificationSystem();
    FileNotificationSystem(FileNotificationSystem const&) = delete;
    FileNotificationSystem& operator=(FileNotificationSystem const&) = delete;

    int getFd() const noexcept { return mFd; }

    void add(FileSystemWatcher* watcher);
    void remove(FileSystemWatcher* watcher);

    // Blocks for one batch of events and dispatches it; false when the read failed.
    bool readOnce();
    // Dispatches the events of a batch as read from the descriptor.
    void dispatch(uint8_t const* events, size_t length);

private:
    int mFd;
    std::mutex mMutex;
    std::vector<FileSystemWatcher*> mWatchers;
};

} // namespace quenda_jni::file_notification
