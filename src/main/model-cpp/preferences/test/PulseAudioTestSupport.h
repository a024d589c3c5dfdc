// What the PulseAudio device tests share: an engine whose root pushes a sine (or nothing) to the device,
// a private PulseAudio server with a null sink that a test starts and stops, and the small shell helpers
// that read what the server and sox say.
#pragma once

#include "base/core/Process.h"
#include "base/core/String.h"
#include "base/test/HangBound.h"
#include "src/main/model-cpp/preferences/test/DummyDeviceTestSupport.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/Engine.h"
#include "src/main/cpp/core/EngineNode.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/io/IoDevice.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <utility>
#include <vector>
#include <unistd.h>

namespace pulsetest {

// Pushes channels {0, 1} of a stereo sine of `frequency` Hz and `amplitude` each chunk (a constant when the
// frequency is 0); with `push` false it runs but pushes nothing. Device thread only, apart from the count.
class ToneRoot : public engine::EngineNode {
public:
    ToneRoot(engine::IoDevice* device, double sampleRate, double frequency, float amplitude, bool push = true)
        : mDevice(device), mStep(2.0 * M_PI * frequency / sampleRate), mAmplitude(amplitude), mPush(push),
          mBuffer(engine::AudioBuffer::create(engine::core::MAX_INTERNAL_BLOCK_SIZE, 2)) {}
    ~ToneRoot() override { std::free(mBuffer); }

    engine::Outport* getOutport(unsigned int) override { return nullptr; }
    void connectInport(unsigned int, engine::Outport const*) override {}
    void onMessage(unsigned int, engine::Arguments const*) override {}
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &ToneRoot::run);
    }
    void run(engine::Context const* context) {
        unsigned int const len = context->getLen();
        float* samples = mBuffer->data();
        for (unsigned int k = 0; k < len; ++k) {
            float const value = mStep == 0.0 ? mAmplitude : mAmplitude * float(std::sin(mPhase));
            samples[2 * k] = value;
            samples[2 * k + 1] = -value;
            mPhase += mStep;
        }
        mBuffer->afterFullWrite<2>();
        int const channels[2] = {0, 1};
        if (mPush)
            mDevice->pushOutput(mBuffer, channels, 2, len, context->getIoDeviceOffset());
        mChunks.fetch_add(1, std::memory_order_release);
    }
    int chunks() const { return mChunks.load(std::memory_order_acquire); }

private:
    engine::IoDevice* mDevice;
    double mStep;
    double mPhase = 0.0;
    float mAmplitude;
    bool mPush;
    engine::AudioBuffer* mBuffer;
    std::atomic<int> mChunks{0};
};

// Calls `push(device, context)` each chunk. Device thread only, apart from the count.
class PushingRoot : public engine::EngineNode {
public:
    using Push = std::function<void(engine::IoDevice*, engine::Context const*)>;
    PushingRoot(engine::IoDevice* device, Push push) : mDevice(device), mPush(std::move(push)) {}

    engine::Outport* getOutport(unsigned int) override { return nullptr; }
    void connectInport(unsigned int, engine::Outport const*) override {}
    void onMessage(unsigned int, engine::Arguments const*) override {}
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &PushingRoot::run);
    }
    void run(engine::Context const* context) {
        mPush(mDevice, context);
        mChunks.fetch_add(1, std::memory_order_release);
    }
    int chunks() const { return mChunks.load(std::memory_order_acquire); }

private:
    engine::IoDevice* mDevice;
    Push mPush;
    std::atomic<int> mChunks{0};
};

using RootEngine = dummytest::DeviceSizedEngine;

class ToneEngine : public RootEngine {
public:
    ToneEngine(engine::IoDevice* device, double frequency, float amplitude, bool push = true)
        : ToneEngine(device, new ToneRoot(device, device->getUsedSampleRate(), frequency, amplitude, push)) {}
    ToneRoot* root() const { return mTone; }

private:
    ToneEngine(engine::IoDevice* device, ToneRoot* tone) : RootEngine(device, tone), mTone(tone) {}

    ToneRoot* mTone;
};

// Waits until the condition holds (bounded only to end a hung test); answers whether it did.
inline bool eventually(std::function<bool()> const& condition) {
    return testsupport::eventually(condition, std::chrono::milliseconds(5));
}

// Standard output of a shell command.
inline std::string run(std::string const& command) {
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char chunk[4096];
        size_t n;
        while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0)
            output.append(chunk, n);
        pclose(pipe);
    }
    return output;
}

// Threads of this process whose kernel name is `name`.
inline int threadsNamed(char const* name) {
    int count = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(tasks)) {
            if (entry->d_name[0] == '.')
                continue;
            std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
            std::string line;
            std::getline(comm, line);
            count += line == name ? 1 : 0;
        }
        closedir(tasks);
    }
    return count;
}

// A thread whose pthread_join has returned can still be listed for a moment while the kernel ends it, so a
// count that is to fall is read again until it does (or the hang bound passes).
inline int threadsNamedOnceSettled(char const* name, int expected) {
    auto const giveUp = testsupport::hangDeadline();
    int count = threadsNamed(name);
    while (count != expected && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        count = threadsNamed(name);
    }
    return count;
}

// A PulseAudio server of the test's own: a null sink "quenda_test" at 48000 Hz as the default sink, one
// socket without authentication, state and runtime files in a fresh directory. Clients of this process
// and the tools run through command() reach it through PULSE_SERVER. Killed and removed when destroyed.
class PulseServer {
public:
    static constexpr char const* SINK = "quenda_test";

    PulseServer() {
        char pattern[] = "/tmp/quenda-pulse-XXXXXX";
        char* directory = mkdtemp(pattern);
        if (!directory)
            return;
        mDirectory = directory;
        std::ofstream(mDirectory + "/server.pa")
            << "load-module module-null-sink sink_name=" << SINK << " rate=48000 channels=2\n"
            << "load-module module-native-protocol-unix auth-anonymous=1 socket=" << socketPath() << "\n"
            << "set-default-sink " << SINK << "\n";
        for (char const* sub : {"/run", "/state", "/home"})
            run("mkdir -p " + mDirectory + sub);
        base::core::Environment environment;
        environment.addEnvironmentFromCurrentProcess();
        environment.setEnvVar(base::core::String("HOME"), base::core::String((mDirectory + "/home").c_str()));
        environment.setEnvVar(base::core::String("XDG_RUNTIME_DIR"), base::core::String((mDirectory + "/run").c_str()));
        environment.setEnvVar(base::core::String("PULSE_RUNTIME_PATH"),
                              base::core::String((mDirectory + "/run").c_str()));
        environment.setEnvVar(base::core::String("PULSE_STATE_PATH"), base::core::String((mDirectory + "/state").c_str()));
        environment.deleteEnvVar(base::core::String("PULSE_SERVER"));
        // As root the server warns and runs on; it must neither daemonize nor exit when idle.
        std::vector<base::core::String> arguments;
        for (char const* argument : {"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--system=false",
                                     "--use-pid-file=false", "--realtime=false", "--high-priority=false",
                                     "--log-target=stderr", "--log-level=error"})
            arguments.push_back(base::core::String(argument));
        arguments.push_back(base::core::String("-F"));
        arguments.push_back(base::core::String((mDirectory + "/server.pa").c_str()));
        mProcess = new base::core::ChildProcess;
        mProcess->launch(arguments, &environment);
        useFromThisProcess();
        // Until the server accepts, or it has ended without.
        mReady = eventually([this] { return accepts() || mProcess->hasExited(); }) && accepts();
    }
    ~PulseServer() {
        stop();
        if (!mDirectory.empty())
            run("rm -rf " + mDirectory);
    }
    PulseServer(PulseServer const&) = delete;
    PulseServer& operator=(PulseServer const&) = delete;

    bool isReady() const { return mReady; }
    std::string socketPath() const { return mDirectory + "/native"; }
    std::string directory() const { return mDirectory; }

    // Points this process's clients at the server; the cookie the library insists on stays in our folder.
    void useFromThisProcess() const {
        setenv("PULSE_SERVER", ("unix:" + socketPath()).c_str(), 1);
        setenv("PULSE_COOKIE", (mDirectory + "/cookie").c_str(), 1);
    }
    // A shell command line that runs `tool` against this server.
    std::string command(std::string const& tool) const {
        return "PULSE_SERVER=unix:" + socketPath() + " PULSE_COOKIE=" + mDirectory + "/cookie HOME=" + mDirectory +
               "/home " + tool;
    }
    void stop() {
        if (mProcess) {
            mProcess->kill();
            mProcess->waitForExit();
            mProcess = nullptr;
        }
    }

private:
    bool accepts() const {
        int const fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0)
            return false;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath().c_str());
        bool const connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        return connected;
    }

    std::string mDirectory;
    base::core::SmartPtr<base::core::ChildProcess> mProcess;
    bool mReady = false;
};

} // namespace pulsetest
