// The plug-in host program's worker pipe seen from the engine: one process command (15 bytes out) and
// its int32 answer, against the program itself (plugin-host32 and plugin-host64, started on a private X
// server and a private user's pipes and audio memory), once running our recording VST 2 plug-in for the
// frames and once naming no instance (the pipe and the worker thread alone); the baseline is a bare
// ping-pong of the same 15 and 4 bytes over two raw FIFOs between two processes, no streams.
#include "app/plugin-host/RemotePluginHostProxyHandler.h"
#include "base/core/Exception.h"
#include "base/core/NamedPipe.h"
#include "base/core/TextEncoding.h"
#include "base/test/XvfbTestSupport.h"
#include "src/main/cpp/plugin/PluginAudioThreadContextManager.h"
#include "src/main/cpp/plugin/PluginHostReplies.h"
#include "src/main/cpp/plugin/PluginHostRequests.h"
#include "src/main/cpp/plugin/PluginNotifications.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using base::core::NamedPipe;
using base::core::NamedServerPipe;
using base::core::SmartPtr;
using base::core::String;

std::string const PROGRAMS[] = {QUENDA_PLUGIN_HOST32_PROGRAM, QUENDA_PLUGIN_HOST_PROGRAM};
std::string const RECORDERS[] = {std::string(QUENDA_TEST_PLUGIN32_DIR) + "vst2_recorder_parameters.so",
                                 std::string(QUENDA_TEST_PLUGIN_DIR) + "vst2_recorder_parameters.so"};
constexpr int32_t INSTANCE = 1;

// One X server and a user of our own for the run: pipes and audio memory stay apart from engines.
struct Environment {
    Environment() {
        setenv("USER", ("quenda-bench-" + std::to_string(getpid())).c_str(), 1);
        started = server.start();
    }
    quenda_test::Xvfb server;
    bool started = false;
};

Environment& environment() {
    static Environment* instance = new Environment;
    return *instance;
}

// The program serving one engine with one worker and one instance of the recorder.
class HostSession {
public:
    HostSession(std::string const& program, std::string const& recorder) {
        PluginAudioThreadContextManager::init(1, true);
        mBase = "b" + std::to_string(getpid());
        auto const name = [this](char const* leaf) {
            return plugin_host_program::RemotePluginHostProxyHandler::getPipeName(String(mBase.c_str()), String(leaf));
        };
        // The servers own their connections: they live as long as the session.
        mServers[0] = NamedServerPipe::create(name("main"), true, true);
        mServers[1] = NamedServerPipe::create(name("async-replies"), true, false);
        mServers[2] = NamedServerPipe::create(name("worker0"), true, true);
        std::vector<std::string> arguments = {program, "host",          "bench", "48000", "256",  mBase,
                                              "1",     "not-dpi-aware", "0",     "Dummy", "Dummy"};
        mPid = fork();
        if (mPid == 0) {
            std::vector<char*> argv;
            for (std::string& argument : arguments)
                argv.push_back(argument.data());
            argv.push_back(nullptr);
            int const quiet = open("/dev/null", O_WRONLY);
            if (getenv("QUENDA_BENCH_HOST_OUTPUT") == nullptr) {
                dup2(quiet, 1);
                dup2(quiet, 2);
            }
            execv(argv[0], argv.data());
            _exit(121);
        }
        auto const* utf8 = base::core::TextEncoding::getUTF8();
        mMain = mServers[0]->waitForClientToConnect(utf8);
        mAsync = mServers[1]->waitForClientToConnect(utf8);
        SmartPtr<CreatePluginInstanceRequest> create(new CreatePluginInstanceRequest(
            INSTANCE, PluginApiType::Vst2, String(recorder.c_str()), String(""), String(""), nullptr));
        create->setRequestId(1);
        writePluginHostRequest(mMain->getOutputStream(), create.get());
        base::core::InputStream* in = mAsync->getInputStream();
        while (in->readInt32() == 0)
            SmartPtr<PluginNotifications>(new PluginNotifications(in));
        mCreated = in->readByte() == 1;
        mWorker = mServers[2]->waitForClientToConnect(utf8);
    }
    ~HostSession() {
        mWorker->getOutputStream()->writeByte(3);
        mWorker->getOutputStream()->flush();
        SmartPtr<ShutdownRequest> shutdown(new ShutdownRequest);
        writePluginHostRequest(mMain->getOutputStream(), shutdown.get());
        waitpid(mPid, nullptr, 0);
        PluginAudioThreadContextManager::shutdown();
    }

    bool isReady() const noexcept { return mCreated; }

    int32_t process(int32_t instance, int32_t frames) {
        base::core::OutputStream* out = mWorker->getOutputStream();
        out->writeByte(2);
        out->writeInt32(0);
        out->writeInt32(instance);
        out->writeInt32(frames);
        out->writeByte(0);
        out->writeByte(1);
        out->flush();
        return mWorker->getInputStream()->readInt32();
    }

private:
    std::string mBase;
    pid_t mPid = -1;
    SmartPtr<NamedServerPipe> mServers[3];
    SmartPtr<NamedPipe> mMain;
    SmartPtr<NamedPipe> mAsync;
    SmartPtr<NamedPipe> mWorker;
    bool mCreated = false;
};

// Arguments: the program (0 plugin-host32, 1 plugin-host64), the frames, whether the command names the
// instance (1) or nothing (0).
void BM_HostProgramWorkerRoundTrip(benchmark::State& state) {
    if (!environment().started) {
        state.SkipWithError("no X server");
        return;
    }
    auto const which = static_cast<size_t>(state.range(0));
    std::unique_ptr<HostSession> started;
    try {
        started = std::make_unique<HostSession>(PROGRAMS[which], RECORDERS[which]);
    } catch (base::core::Exception const& e) {
        state.SkipWithError(e.getMessage().getStdString().c_str());
        return;
    }
    HostSession& session = *started;
    if (!session.isReady()) {
        state.SkipWithError("the host could not create the recorder");
        return;
    }
    int32_t const frames = static_cast<int32_t>(state.range(1));
    int32_t const instance = state.range(2) != 0 ? INSTANCE : 99;
    for (auto _ : state)
        benchmark::DoNotOptimize(session.process(instance, frames));
}
BENCHMARK(BM_HostProgramWorkerRoundTrip)
    ->ArgNames({"program", "frames", "instance"})
    ->Args({0, 64, 1})
    ->Args({0, 256, 1})
    ->Args({0, 64, 0})
    ->Args({1, 64, 1})
    ->Args({1, 64, 0})
    ->UseRealTime();

// The same bytes each way over two raw FIFOs, the answering process echoing 4 bytes per 15.
void BM_BareFifoCommandPingPong(benchmark::State& state) {
    char pattern[] = "/tmp/quenda-bench-fifo-XXXXXX";
    std::string const folder = mkdtemp(pattern);
    std::string const toChild = folder + "/to";
    std::string const fromChild = folder + "/from";
    mkfifo(toChild.c_str(), 0600);
    mkfifo(fromChild.c_str(), 0600);
    pid_t const child = fork();
    if (child == 0) {
        int const in = open(toChild.c_str(), O_RDONLY);
        int const out = open(fromChild.c_str(), O_WRONLY);
        uint8_t command[15];
        uint8_t const answer[4] = {};
        for (;;) {
            size_t got = 0;
            while (got < sizeof command) {
                ssize_t const n = read(in, command + got, sizeof command - got);
                if (n <= 0)
                    _exit(0);
                got += static_cast<size_t>(n);
            }
            if (write(out, answer, sizeof answer) != sizeof answer)
                _exit(0);
        }
    }
    int const out = open(toChild.c_str(), O_WRONLY);
    int const in = open(fromChild.c_str(), O_RDONLY);
    uint8_t const command[15] = {2};
    uint8_t answer[4];
    for (auto _ : state) {
        if (write(out, command, sizeof command) != sizeof command)
            break;
        size_t got = 0;
        while (got < sizeof answer) {
            ssize_t const n = read(in, answer + got, sizeof answer - got);
            if (n <= 0)
                break;
            got += static_cast<size_t>(n);
        }
        benchmark::DoNotOptimize(answer);
    }
    close(out);
    close(in);
    waitpid(child, nullptr, 0);
    unlink(toChild.c_str());
    unlink(fromChild.c_str());
    rmdir(folder.c_str());
}
BENCHMARK(BM_BareFifoCommandPingPong)->UseRealTime();

} // namespace
