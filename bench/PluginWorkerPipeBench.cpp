// One audio call into a plug-in host process: the worker pipe's process command (15 bytes out, an int32
// back) against a server process that answers as the host's worker thread does, at 64 and 256 frames;
// the in-process call through an audio context it stands for; and a bare one-byte FIFO ping-pong
// between two processes, the floor of any such round trip.
#include "base/core/NamedPipe.h"
#include "base/core/Process.h"
#include "base/core/StringBuilder.h"
#include "base/core/TextEncoding.h"
#include "src/main/cpp/plugin/PluginAudioContext.h"
#include "src/main/cpp/plugin/PluginIOState.h"
#include "src/main/cpp/plugin/RemotePluginHostProxy.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {

using base::core::SmartPtr;
using base::core::String;

// Answers every process command with 0, as a host's worker thread does after the instance's call.
[[noreturn]] void serveWorker(String const& name) {
    SmartPtr<base::core::NamedPipe> pipe =
        base::core::NamedPipe::connectToServer(name, base::core::TextEncoding::getUTF8(), true, true);
    uint8_t command[15];
    try {
        for (;;) {
            pipe->getInputStream()->readReqBytes(command, 1);
            if (command[0] == PluginAudioThreadProxy::END)
                break;
            pipe->getInputStream()->readReqBytes(command + 1, command[0] == PluginAudioThreadProxy::PROCESS ? 14 : 8);
            if (command[0] == PluginAudioThreadProxy::PROCESS) {
                pipe->getOutputStream()->writeInt32(0);
                pipe->getOutputStream()->flush();
            }
        }
    } catch (...) {
    }
    _exit(0);
}

void BM_WorkerPipeProcessRoundTrip(benchmark::State& state) {
    String const name(base::core::StringBuilder("quenda/engine/plugin-bench") + base::core::getProcessId() + "/worker0");
    SmartPtr<base::core::NamedServerPipe> server = base::core::NamedServerPipe::create(name, true, true);
    pid_t const child = fork();
    if (child == 0)
        serveWorker(name);
    SmartPtr<base::core::NamedPipe> connection = server->waitForClientToConnect(base::core::TextEncoding::getUTF8());
    SmartPtr<PluginAudioThreadProxy> worker(new PluginAudioThreadProxy(server.get(), 0, connection.get()));
    int32_t const frames = static_cast<int32_t>(state.range(0));
    int32_t result = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(worker->processAudio(0, 1, frames, false, true, result));
        benchmark::DoNotOptimize(result);
    }
    worker->shutdown();
    waitpid(child, nullptr, 0);
}
BENCHMARK(BM_WorkerPipeProcessRoundTrip)->Arg(64)->Arg(256);

// The in-process road: one virtual call into the context, which calls the instance.
class TrivialContext : public PluginAudioContext {
public:
    explicit TrivialContext(PluginIOState const* io) : PluginAudioContext(256, io) {}
    void doStartProcessing() override {}
    __attribute__((noinline)) int doProcessAudio(unsigned frames, bool, bool) override {
        return static_cast<int>(frames) & 1;
    }
    void doStopProcessing() override {}
};

void BM_InProcessProcessCall(benchmark::State& state) {
    SmartPtr<PluginIOState> io(new PluginIOState);
    SmartPtr<PluginAudioContext> context(new TrivialContext(io.get()));
    auto const frames = static_cast<unsigned>(state.range(0));
    for (auto _ : state) {
        // Opaque, so that the call stays a virtual call as the node makes it.
        PluginAudioContext* call = context.get();
        benchmark::DoNotOptimize(call);
        benchmark::DoNotOptimize(call->doProcessAudio(frames, false, true));
    }
}
BENCHMARK(BM_InProcessProcessCall)->Arg(64)->Arg(256);

void BM_BareFifoPingPong(benchmark::State& state) {
    std::string const base = "/tmp/quenda-bench-fifo-" + std::to_string(getpid());
    std::string const there = base + "-a";
    std::string const back = base + "-b";
    mkfifo(there.c_str(), 0600);
    mkfifo(back.c_str(), 0600);
    pid_t const child = fork();
    if (child == 0) {
        int const in = open(there.c_str(), O_RDONLY);
        int const out = open(back.c_str(), O_WRONLY);
        char byte = 0;
        while (read(in, &byte, 1) == 1 && write(out, &byte, 1) == 1) {
        }
        _exit(0);
    }
    int const out = open(there.c_str(), O_WRONLY);
    int const in = open(back.c_str(), O_RDONLY);
    char byte = 1;
    for (auto _ : state) {
        if (write(out, &byte, 1) != 1 || read(in, &byte, 1) != 1)
            state.SkipWithError("the FIFO failed");
    }
    close(out);
    close(in);
    waitpid(child, nullptr, 0);
    unlink(there.c_str());
    unlink(back.c_str());
}
BENCHMARK(BM_BareFifoPingPong);

} // namespace
