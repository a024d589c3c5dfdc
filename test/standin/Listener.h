// The listening end of the stand-in: a TCP socket on the loopback address. The base library has only
// the client side, since the application is always the server; this is the server side for tests.
// accept() runs on one thread; close() from another ends it.
#pragma once

#include "base/core/Object.h"
#include "base/core/Socket.h"

#include <atomic>

namespace standin {

class Listener {
public:
    // Listens on 127.0.0.1 at the port, 0 for one the system chooses; throws IOException.
    explicit Listener(int port);
    ~Listener();
    Listener(Listener const&) = delete;
    Listener& operator=(Listener const&) = delete;

    int getPort() const { return mPort; }
    // The next connection, with the base library's buffered big-endian streams; null once closed.
    base::core::SmartPtr<base::core::Socket> accept();
    void close();

private:
    std::atomic<int> mFd{-1};
    int mPort = 0;
    std::atomic<bool> mClosed{false};
};

} // namespace standin
