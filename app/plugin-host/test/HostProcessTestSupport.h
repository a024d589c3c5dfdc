// Test support of the host-process tests: a private X server and audio-memory name for the host program
// (the child inherits DISPLAY and USER), a manager that records deaths, a reply handler that records
// what reaches it, and the check whether this build's host answers requests at all (the kinds' work on
// the host is the request-execution layer's; without it no request is answered).
#pragma once

#include "base/core/NamedPipe.h"
#include "base/core/StringBuilder.h"
#include "base/test/HangBound.h"
#include "src/main/cpp/plugin/PluginAudioThreadContextManager.h"
#include "src/main/cpp/plugin/RemotePluginHostProxy.h"
#include "src/main/cpp/plugin/test/PluginHostTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace host_process_test {

inline std::string const PROGRAM = QUENDA_PLUGIN_HOST_PROGRAM;

// A test's own object (a proxy counts a reference to its manager): it is never deleted through its count.
class RecordingManager : public RemotePluginHostProxyManager {
public:
    RecordingManager() { allocatedOnStack(); }
    void pluginHostProxyDied(RemotePluginHostProxy* proxy, base::core::String const& message,
                             bool onObjectManagerThread) override {
        std::lock_guard<std::mutex> guard(lock);
        deaths.push_back({proxy, message.getStdString(), onObjectManagerThread});
    }
    struct Death {
        RemotePluginHostProxy* proxy;
        std::string message;
        bool onObjectManagerThread;
    };
    size_t count() {
        std::lock_guard<std::mutex> guard(lock);
        return deaths.size();
    }
    std::mutex lock;
    std::vector<Death> deaths;
};

class RecordingReplyHandler : public PluginHostAsyncReplyHandler {
public:
    void replyCanceled() override { ++canceled; }
    void handleReply(PluginHostReply*) override { ++replies; }
    void handleError(base::core::String const& message) override {
        std::lock_guard<std::mutex> guard(lock);
        errors.push_back(message.getStdString());
    }
    std::vector<std::string> getErrors() {
        std::lock_guard<std::mutex> guard(lock);
        return errors;
    }
    std::atomic<int> canceled{0};
    std::atomic<int> replies{0};
    std::mutex lock;
    std::vector<std::string> errors;
};

// The arguments of a running process, as the kernel holds them.
inline std::vector<std::string> readProcessList(int pid, char const* file) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + file, std::ios::binary);
    std::string const all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> items;
    std::string current;
    for (char c : all) {
        if (c == '\0') {
            items.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    return items;
}

// One X server for the suite, a private audio memory of two slots for each test.
class HostProcessTest : public plugin_host_test::XServerTest {
protected:
    void SetUp() override {
        if (!serverStarted)
            GTEST_SKIP() << "no X server for the host program";
        mName = std::make_unique<plugin_host_test::PrivateAudioMemoryName>("hostproc");
        PluginAudioThreadContextManager::init(2, true);
    }
    void TearDown() override {
        PluginAudioThreadContextManager::shutdown();
        if (mName) {
            // The private user's pipe directory, empty once every pipe has gone.
            std::error_code ignored;
            std::filesystem::remove(base::core::NamedPipe::getPipeDirectory().getStdString(), ignored);
        }
        mName.reset();
    }

    base::core::SmartPtr<RemotePluginHostProxy> start(RemotePluginHostProxyManager* manager, char const* key = "g") {
        return RemotePluginHostProxy::create(manager, base::core::String(PROGRAM.c_str()), base::core::String(key),
                                             48000, 256, true, static_cast<engine::IoDevice::IoDeviceType>(0),
                                             base::core::String("Dummy"), base::core::String("Dummy"));
    }

    // Ends a host without the shutdown request's round trip.
    static void kill(RemotePluginHostProxy* proxy) {
        if (proxy->getProcessId() > 0)
            ::kill(proxy->getProcessId(), SIGKILL);
    }

    // Whether the host program of this build answers requests: a ping that gets no answer by the hang
    // bound costs the host (it is killed, which ends the wait).
    bool hostAnswersRequests() {
        static int known = -1;
        if (known >= 0)
            return known == 1;
        RecordingManager manager;
        base::core::SmartPtr<RemotePluginHostProxy> proxy = start(&manager);
        std::atomic<bool> answered{false};
        std::thread ping([&] {
            base::core::SmartPtr<PluginHostRequest> request(new PingRequest);
            proxy->sendRequest(request.get(), nullptr);
            answered = !proxy->isDead();
        });
        testsupport::eventually([&] { return answered.load(); });
        if (!answered)
            kill(proxy.get());
        ping.join();
        known = answered ? 1 : 0;
        if (!answered)
            kill(proxy.get());
        proxy->shutdown();
        return known == 1;
    }

    std::unique_ptr<plugin_host_test::PrivateAudioMemoryName> mName;
};

// The engine's end of a worker pipe: a command without an answer, start (0) or stop (1), for instance
// `instance` in engine thread `slot`'s slot, flushed.
inline void sendCommand(base::core::OutputStream* out, uint8_t command, int32_t slot, int32_t instance) {
    out->writeByte(command);
    out->writeInt32(slot);
    out->writeInt32(instance);
    out->flush();
}

// A process command (2) for instance `instance` in engine thread `slot`'s slot, of `frames` frames with the
// real-time flag and, unless told, the reset flag set, flushed.
inline void sendProcessCommand(base::core::OutputStream* out, int32_t slot, int32_t instance, int32_t frames,
                               bool reset = true) {
    out->writeByte(2);
    out->writeInt32(slot);
    out->writeInt32(instance);
    out->writeInt32(frames);
    out->writeByte(reset ? 1 : 0);
    out->writeByte(1);
    out->flush();
}

} // namespace host_process_test
