// Test support of the plug-in host tests: a private X server (the shared Xvfb fixture: a free display
// number chosen by the server, killed with the test; DISPLAY points at it while it runs), shared by the
// suites of one fixture class, and a private name for the shared audio memory.
#pragma once

#include "base/core/SharedResourceName.h"
#include "base/core/String.h"
#include "base/test/XvfbTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

namespace plugin_host_test {

using quenda_test::findUnusedDisplayNumber;
using quenda_test::pathExists;
using quenda_test::Xvfb;

// One X server per suite, started before its first test and stopped after its last.
class XServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server = new Xvfb;
        serverStarted = server->start();
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }

    static inline Xvfb* server = nullptr;
    static inline bool serverStarted = false;
};

// The system-wide name of the audio memory derives from the user name: a name of this process's own
// keeps a test apart from engines that run at the same time. Restores the user name and removes the
// block's name when it goes.
class PrivateAudioMemoryName {
public:
    explicit PrivateAudioMemoryName(std::string const& tag) {
        char const* user = std::getenv("USER");
        mHadUser = user != nullptr;
        mUser = user ? user : "";
        setenv("USER", ("quenda-test-" + tag + std::to_string(getpid())).c_str(), 1);
    }
    ~PrivateAudioMemoryName() {
        shm_unlink(base::core::getSharedResourceName(base::core::String("quenda-plugin-audio")).c_str());
        if (mHadUser)
            setenv("USER", mUser.c_str(), 1);
        else
            unsetenv("USER");
    }
    PrivateAudioMemoryName(PrivateAudioMemoryName const&) = delete;
    PrivateAudioMemoryName& operator=(PrivateAudioMemoryName const&) = delete;

    // Where the system keeps the block.
    std::string getPath() const {
        return "/dev/shm" + base::core::getSharedResourceName(base::core::String("quenda-plugin-audio"));
    }

private:
    bool mHadUser = false;
    std::string mUser;
};

// Runs the host's loop on this thread (its main thread) while `work` runs on another, which then shuts
// the loop down.
template <typename Host, typename Work>
void runLoopWhile(Host& host, Work work) {
    std::thread other([&host, work = std::move(work)]() mutable {
        work();
        host.shutdown();
    });
    host.run();
    other.join();
}

} // namespace plugin_host_test
