// What the Link session tests share. A session goes on the network as soon as it is enabled, so these
// tests run only inside a private network namespace with nothing but loopback: LinkNetworkTest starts this
// executable again there (unshare -n, then ip link set lo up) with the session suites selected, and
// everywhere else they skip. Their peers are quenda-link-peer processes in the same namespace.
#pragma once

#include "base/core/Time.h"
#include "base/test/HangBound.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace linktest {

// Set in the process that runs inside the namespace.
constexpr char const* PRIVATE_NETWORK_VARIABLE = "QUENDA_LINK_PRIVATE_NETWORK";
// The suites that run there.
constexpr char const* SESSION_SUITES = "LinkSessionTest.*:LinkTransportTest.*:TransportSynchronizeTest.*";

inline bool inPrivateNetwork() {
    return std::getenv(PRIVATE_NETWORK_VARIABLE) != nullptr;
}

#define QUENDA_SKIP_OUTSIDE_PRIVATE_NETWORK()                                                                          \
    do {                                                                                                               \
        if (!linktest::inPrivateNetwork())                                                                             \
            GTEST_SKIP() << "a Link session; runs inside LinkNetworkTest's private network namespace";                 \
    } while (false)

// Now on the realtime clock, as the engine's block time stamps count.
inline int64_t realtimeNanos() {
    return base::core::getHighResolutionClockTimeNanos(true);
}

// Calls step until it returns true (discovery and measurement take the library some time), by default
// bounded only to end a hung test; false when it never did.
template <typename Step>
bool eventually(Step const& step, double seconds = testsupport::HANG_SECONDS) {
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (step())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// A quenda-link-peer process, fed its commands through a pipe; it leaves the session when the pipe closes.
class Peer {
public:
    Peer() {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        mPid = fork();
        if (mPid == 0) {
            dup2(fds[0], 0);
            close(fds[0]);
            close(fds[1]);
            execl(QUENDA_LINK_PEER_PROGRAM, QUENDA_LINK_PEER_PROGRAM, static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[0]);
        mCommands = fds[1];
    }
    ~Peer() {
        if (mCommands >= 0)
            close(mCommands);
        if (mPid > 0) {
            int status = 0;
            // Nothing is checked here: a peer that has not left within ten seconds is killed.
            if (!eventually([&] { return waitpid(mPid, &status, WNOHANG) == mPid; }, 10)) {
                kill(mPid, SIGKILL);
                waitpid(mPid, &status, 0);
            }
        }
    }
    Peer(Peer const&) = delete;
    Peer& operator=(Peer const&) = delete;

    bool isRunning() const { return mPid > 0 && mCommands >= 0; }
    void send(std::string const& command) {
        std::string const line = command + "\n";
        ASSERT_EQ(write(mCommands, line.data(), line.size()), ssize_t(line.size()));
    }

private:
    pid_t mPid = -1;
    int mCommands = -1;
};

} // namespace linktest
