// What the JACK tests share: a private JACK server (jackd with the dummy driver, by default at 48000 Hz
// with 256 frames a cycle) started by the test under a name of its own and stopped by it, a second client
// that plays the other side of the engine's ports, and the port listing of jack_lsp. Every client of the
// test process finds the server through JACK_DEFAULT_SERVER; JACK_NO_START_SERVER keeps libjack from
// starting one of its own.
#pragma once

#include "base/test/HangBound.h"
#include "src/main/model-cpp/preferences/jack/JackDynamicLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace jacktest {

using mvr::preferences::JackClientHandle;
using mvr::preferences::JackDynamicLibrary;
using mvr::preferences::JackFrames;
using mvr::preferences::JackPortHandle;
using mvr::preferences::JackPosition;

inline JackDynamicLibrary& jack() {
    JackDynamicLibrary& library = JackDynamicLibrary::getInstance();
    library.bind();
    return library;
}

// Waits until the condition holds (bounded only to end a hung test); answers whether it did.
using testsupport::eventually;

// A server name no other test process uses.
inline std::string uniqueServerName() {
    static std::atomic<int> counter{0};
    return "quenda-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
}

// Points this process's clients at a server that does not run.
inline void useServer(std::string const& name) {
    setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
}

// JACK servers of one user share a registry of shared memory, and a server starting or stopping there can
// fail another server's clients as they connect. The JACK tests of all test processes therefore take
// turns: each holds this lock (a lock file) while its server runs.
class JackTestLock {
public:
    JackTestLock() {
        mFd = open("/tmp/quenda-jack-tests.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (mFd >= 0)
            while (flock(mFd, LOCK_EX) == -1 && errno == EINTR) {
            }
    }
    ~JackTestLock() {
        if (mFd >= 0)
            close(mFd);
    }
    JackTestLock(JackTestLock const&) = delete;
    JackTestLock& operator=(JackTestLock const&) = delete;

private:
    int mFd = -1;
};

// jackd as a child process, killed by the destructor; unstarted (a second client of a server that runs
// already) when asked; `period` frames a cycle at `rate` Hz; its standard output and error go to the file
// `log` when one is named.
class JackServer {
public:
    explicit JackServer(bool start = true, int period = 256, int rate = 48000, std::string const& log = "")
        : mName(uniqueServerName()) {
        if (!start)
            return;
        mLock = std::make_unique<JackTestLock>();
        // JACK's registry holds eight servers and frees the entry of one that died without stopping (a
        // jackd killed after its test timed out) only when a server of the same name registers. Servers
        // of all test processes, which start in turn under the lock, therefore share one name, so that
        // such entries cannot pile up until no server starts on the machine; should a server of that
        // name still answer (the orphan of a test process that died), this process's own name is used.
        useServer(SHARED_NAME);
        if (!answers())
            mName = SHARED_NAME;
        useServer(mName);
        std::vector<std::string> args = {"jackd", "-n",    mName, "--no-realtime",      "-t", "5000",
                                         "-d",    "dummy", "-r",  std::to_string(rate), "-p", std::to_string(period)};
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        std::string const output = log.empty() ? std::string("/dev/null") : log;
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (posix_spawnp(&mPid, "jackd", &actions, nullptr, argv.data(), environ) != 0)
            mPid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // Until the server answers, or jackd has ended without (it found no room in the registry, say).
        mReady = mPid > 0 && eventually([this] { return answers() || ended(); }) && mPid > 0;
    }
    ~JackServer() {
        stop();
        mLock.reset();
    }
    JackServer(JackServer const&) = delete;
    JackServer& operator=(JackServer const&) = delete;

    bool isReady() const { return mReady; }
    std::string const& getName() const { return mName; }

    void stop() {
        if (mPid <= 0)
            return;
        kill(mPid, SIGTERM);
        int status = 0;
        // A server that does not end within five seconds is killed.
        auto const limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (waitpid(mPid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > limit) {
                kill(mPid, SIGKILL);
                while (waitpid(mPid, &status, 0) == -1 && errno == EINTR) {
                }
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        mPid = -1;
    }

private:
    static constexpr char const* SHARED_NAME = "quenda-test";

    // Whether jackd has ended; collected then.
    bool ended() {
        int status = 0;
        if (waitpid(mPid, &status, WNOHANG) != mPid)
            return false;
        mPid = -1;
        return true;
    }

    static bool answers() {
        int status = 0;
        // 0x01: JackNoStartServer.
        JackClientHandle* probe = jack().jack_client_open("probe-ready", 0x01, &status);
        if (!probe)
            return false;
        jack().jack_client_close(probe);
        return true;
    }

    std::unique_ptr<JackTestLock> mLock;
    std::string mName;
    pid_t mPid = -1;
    bool mReady = false;
};

// The threads of this process that have not ended (a thread ended but not joined is not among them).
inline size_t threadCount() {
    size_t count = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (dirent const* entry = readdir(tasks))
            count += entry->d_name[0] != '.';
        closedir(tasks);
    }
    return count;
}

// The full names of the server's ports, as jack_lsp lists them.
inline std::vector<std::string> jackLsp() {
    std::vector<std::string> names;
    FILE* pipe = popen("jack_lsp 2>/dev/null", "r");
    if (!pipe)
        return names;
    char line[512];
    while (fgets(line, sizeof line, pipe)) {
        std::string name(line);
        while (!name.empty() && (name.back() == '\n' || name.back() == '\r'))
            name.pop_back();
        names.push_back(name);
    }
    pclose(pipe);
    return names;
}

// The ports connected to one port, as jack_lsp -c lists them (indented under the port's own line).
inline std::vector<std::string> jackConnectionsOf(std::string const& port) {
    std::vector<std::string> connected;
    FILE* pipe = popen("jack_lsp -c 2>/dev/null", "r");
    if (!pipe)
        return connected;
    char line[512];
    bool inside = false;
    while (fgets(line, sizeof line, pipe)) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        bool const indented = !text.empty() && (text[0] == ' ' || text[0] == '\t');
        if (!indented) {
            inside = text == port;
            continue;
        }
        if (inside)
            connected.push_back(text.substr(text.find_first_not_of(" \t")));
    }
    pclose(pipe);
    return connected;
}

// The full names of the ports connected to a port of any client, sorted, as the client sees them
// (jack_port_get_all_connections): a connection just made shows from the server's next cycle on.
inline std::vector<std::string> allConnectionsOf(JackClientHandle* client, std::string const& port) {
    std::vector<std::string> connected;
    JackPortHandle* handle = jack().jack_port_by_name(client, port.c_str());
    char const** names = handle ? jack().jack_port_get_all_connections(client, handle) : nullptr;
    for (char const** name = names; name && *name; ++name)
        connected.emplace_back(*name);
    if (names)
        jack().jack_free(static_cast<void*>(names));
    std::sort(connected.begin(), connected.end());
    return connected;
}

inline bool contains(std::vector<std::string> const& names, std::string const& name) {
    for (std::string const& n : names) {
        if (n == name)
            return true;
    }
    return false;
}

// Another client of the server: output ports that play a constant each, input ports whose last period
// is kept, and the transport as any client sees it.
class ProbeClient {
public:
    static constexpr int MAX_PORTS = 8;

    explicit ProbeClient(char const* name) {
        int status = 0;
        mClient = jack().jack_client_open(name, 0x01, &status);
        if (mClient)
            jack().jack_set_process_callback(mClient, &ProbeClient::process, this);
    }
    ~ProbeClient() {
        if (mClient)
            jack().jack_client_close(mClient);
    }
    ProbeClient(ProbeClient const&) = delete;
    ProbeClient& operator=(ProbeClient const&) = delete;

    bool isOpen() const { return mClient != nullptr; }
    JackClientHandle* client() const { return mClient; }
    // Before activate().
    void addOutput(char const* name, float value) {
        mOutputs[mOutputCount] = jack().jack_port_register(mClient, name, "32 bit float mono audio", 0x2, 0);
        mOutputValues[mOutputCount].store(value);
        ++mOutputCount;
    }
    void addInput(char const* name) {
        mInputs[mInputCount] = jack().jack_port_register(mClient, name, "32 bit float mono audio", 0x1, 0);
        mInputFirst[mInputCount].store(-1.0f);
        ++mInputCount;
    }
    bool activate() { return jack().jack_activate(mClient) == 0; }
    // The first and last sample of the input's last period.
    float firstSampleOf(int input) const { return mInputFirst[input].load(); }
    float lastSampleOf(int input) const { return mInputLast[input].load(); }
    int periods() const { return mPeriods.load(); }

private:
    static int process(JackFrames frames, void* argument) {
        auto* self = static_cast<ProbeClient*>(argument);
        for (int i = 0; i < self->mOutputCount; ++i) {
            auto* out = static_cast<float*>(jack().jack_port_get_buffer(self->mOutputs[i], frames));
            float const value = self->mOutputValues[i].load(std::memory_order_relaxed);
            for (JackFrames f = 0; f < frames; ++f)
                out[f] = value;
        }
        for (int i = 0; i < self->mInputCount; ++i) {
            auto* in = static_cast<float const*>(jack().jack_port_get_buffer(self->mInputs[i], frames));
            self->mInputFirst[i].store(in[0], std::memory_order_relaxed);
            self->mInputLast[i].store(in[frames - 1], std::memory_order_relaxed);
        }
        self->mPeriods.fetch_add(1);
        return 0;
    }

    JackClientHandle* mClient = nullptr;
    JackPortHandle* mOutputs[MAX_PORTS] = {};
    std::atomic<float> mOutputValues[MAX_PORTS];
    int mOutputCount = 0;
    JackPortHandle* mInputs[MAX_PORTS] = {};
    std::atomic<float> mInputFirst[MAX_PORTS];
    std::atomic<float> mInputLast[MAX_PORTS];
    int mInputCount = 0;
    std::atomic<int> mPeriods{0};
};

// JACK's client library walks its own list of the client's ports on its notification thread while it
// handles the latency notifications of a graph change, and jack_port_unregister on another thread takes
// ports out of that list with no lock between the two: a client that edits ports faster than the graph
// settles can crash inside the library. GraphSettling counts the graph-order notifications, which JACK
// delivers after the latency ones, so that a test can wait for the graph to settle between edits. Install
// it on a client that is not active yet.
class GraphSettling {
public:
    explicit GraphSettling(JackClientHandle* client) {
        using GraphOrderCallback = int (*)(void*);
        using SetGraphOrderCallback = int (*)(JackClientHandle*, GraphOrderCallback, void*);
        void* library = dlopen("libjack.so.0", RTLD_NOW | RTLD_NOLOAD);
        auto set = library ? reinterpret_cast<SetGraphOrderCallback>(dlsym(library, "jack_set_graph_order_callback"))
                           : nullptr;
        mInstalled = client && set && set(client, &GraphSettling::graphOrderChanged, this) == 0;
        if (library)
            dlclose(library);
    }
    GraphSettling(GraphSettling const&) = delete;
    GraphSettling& operator=(GraphSettling const&) = delete;

    bool isInstalled() const { return mInstalled; }
    int changes() const { return mChanges.load(); }
    // After an edit made when changes() was `before`: until the edit's graph change has been delivered and
    // no other one follows while `periods` advances by four.
    bool awaitSettled(int before, std::function<int()> const& periods) const {
        if (!eventually([&] { return changes() > before; }))
            return false;
        for (;;) {
            int const seen = changes();
            int const start = periods();
            if (!eventually([&] { return periods() >= start + 4; }))
                return false;
            if (changes() == seen)
                return true;
        }
    }

private:
    static int graphOrderChanged(void* argument) {
        static_cast<GraphSettling*>(argument)->mChanges.fetch_add(1);
        return 0;
    }

    bool mInstalled = false;
    std::atomic<int> mChanges{0};
};

} // namespace jacktest
