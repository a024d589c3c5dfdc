// A small epoll dispatcher: descriptors with one callback each, called from wait() with the event mask.
// Errors go to the error stream only. One thread at a time (the thread that calls wait()).
#pragma once

#include "base/core/Object.h"

#include <functional>
#include <unordered_map>

namespace base::core {

class Epoll : public NonCopyable, public NonMovable {
public:
    Epoll();
    ~Epoll();

    // Registers fd for `events` (EPOLLIN, ...). A descriptor that already has a callback keeps it.
    void addFd(int fd, int events, std::function<void(unsigned int events)>&& callback);
    void removeFd(int fd);
    // Waits at most timeoutMilliseconds (-1: no limit) for up to 32 events and calls their callbacks in
    // the order the kernel gave them. A callback may add or remove descriptors, itself included.
    void wait(int timeoutMilliseconds);

    int getFd() const noexcept { return mFd; }
    // The descriptors registered now.
    size_t getFdCount() const noexcept { return mCallbacks.size(); }

private:
    int mFd;
    std::unordered_map<int, std::function<void(unsigned int)>> mCallbacks;
};

} // namespace base::core
