#include "base/core/Epoll.h"

#include "base/core/StandardStreams.h"
#include "base/core/StringBuilder.h"

#include <cerrno>
#include <cstring>
#include <sys/epoll.h>
#include <unistd.h>

namespace base::core {

namespace {

constexpr int MAX_EVENTS = 32;

void reportError(char const* what) {
    getError()->writeLine(StringBuilder(what) + std::strerror(errno));
}

} // namespace

Epoll::Epoll() : mFd(epoll_create1(EPOLL_CLOEXEC)) {}

Epoll::~Epoll() {
    if (mFd >= 0)
        close(mFd);
}

void Epoll::addFd(int fd, int events, std::function<void(unsigned int)>&& callback) {
    epoll_event event{};
    event.events = static_cast<uint32_t>(events);
    event.data.fd = fd;
    if (epoll_ctl(mFd, EPOLL_CTL_ADD, fd, &event) != 0)
        reportError("addFd epoll_ctl: ");
    mCallbacks.emplace(fd, std::move(callback));
}

void Epoll::removeFd(int fd) {
    if (epoll_ctl(mFd, EPOLL_CTL_DEL, fd, nullptr) != 0)
        reportError("removeFd epoll_ctl: ");
    mCallbacks.erase(fd);
}

void Epoll::wait(int timeoutMilliseconds) {
    epoll_event events[MAX_EVENTS];
    int count = epoll_wait(mFd, events, MAX_EVENTS, timeoutMilliseconds);
    if (count < 0) {
        if (errno != EINTR && errno != ETIMEDOUT)
            reportError("epoll_wait: ");
        return;
    }
    for (int i = 0; i < count; ++i) {
        auto found = mCallbacks.find(events[i].data.fd);
        if (found == mCallbacks.end())
            continue;
        // A copy: the callback may remove its own descriptor, which destroys the stored function.
        std::function<void(unsigned int)> callback = found->second;
        callback(events[i].events);
    }
}

} // namespace base::core
