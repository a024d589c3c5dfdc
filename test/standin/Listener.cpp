/*
 * Opens a TCP socket on the loopback address in the constructor and hands out its connections
 * through accept(). close() sets a flag and shuts the socket down, which ends a blocked accept()
 * with null. The descriptor stays open until the destructor, so the accepting thread must have
 * finished before the object is destroyed.
 */
#include "test/standin/Listener.h"

#include "base/core/Process.h"
#include "base/core/StringBuilder.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace standin {

using base::core::IOException;
using base::core::String;
using base::core::StringBuilder;

Listener::Listener(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0)
        throw IOException(String(StringBuilder("Could not create socket: ") + base::core::getSystemError()));
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0) {
        // Taken before ::close, which can overwrite errno.
        String error = base::core::getSystemError();
        ::close(fd);
        throw IOException(String(StringBuilder("Could not listen on port ") + String::fromInt(port) + ": " + error));
    }
    // For port 0 the system picks the number, so it is read back.
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    mPort = ntohs(address.sin_port);
    mFd.store(fd);
}

Listener::~Listener() {
    close();
    int fd = mFd.exchange(-1);
    if (fd >= 0)
        ::close(fd);
}

base::core::SmartPtr<base::core::Socket> Listener::accept() {
    while (!mClosed.load()) {
        int fd = ::accept4(mFd.load(), nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0)
            return base::core::SmartPtr<base::core::Socket>(new base::core::Socket(fd));
        // A signal or a connection aborted while queued is retried; another error ends with null.
        if (errno != EINTR && errno != ECONNABORTED)
            break;
    }
    return nullptr;
}

void Listener::close() {
    if (mClosed.exchange(true))
        return;
    // Wakes a thread blocked in accept; the descriptor itself is released by the destructor.
    ::shutdown(mFd.load(), SHUT_RDWR);
}

} // namespace standin
