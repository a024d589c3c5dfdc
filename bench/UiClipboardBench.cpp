// Clipboard throughput of x11windowing: another program (xclip) pasting data that the Java side offers,
// through our selection serving (one property up to the server's request size, incremental transfer
// above), against xclip serving the same bytes to xclip. A private Xvfb and the X11 probe JVM of the
// tests play the desktop and the application.
#include "base/test/XvfbTestSupport.h"
#include "jni/test/JvmTestSupport.h"

#include <benchmark/benchmark.h>

namespace {

struct Desktop {
    quenda_test::Xvfb server{"1280x1024x24", false};
    std::optional<jni_test::JavaProcess> java;
    quenda_test::TemporaryDirectory files;

    Desktop() {
        server.start();
        java.emplace("quenda.test.X11Probe", std::vector<std::string>{}, std::map<std::string, std::string>{{"DISPLAY", server.displayName()}});
        command("open - QuendaStudio");
        command("loop");
    }

    void command(std::string const& line) {
        java->writeLine(line);
        java->waitForLine("ok " + line);
    }

    size_t paste(std::string const& target) {
        quenda_test::ChildResult result = quenda_test::runProgram(
            {"/usr/bin/xclip", "-o", "-selection", "clipboard", "-t", target}, "/", {{"DISPLAY", server.displayName()}});
        return result.out.size();
    }
};

Desktop& desktop() {
    static Desktop instance;
    return instance;
}

void BM_PasteFromOurClipboard(benchmark::State& state) {
    size_t const size = size_t(state.range(0)) << 20;
    desktop().command("offerPattern application/x-bench " + std::to_string(size));
    for (auto _ : state)
        if (desktop().paste("application/x-bench") != size)
            state.SkipWithError("short paste");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}
BENCHMARK(BM_PasteFromOurClipboard)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PasteFromXclip(benchmark::State& state) {
    size_t const size = size_t(state.range(0)) << 20;
    std::string file = desktop().files.file("data");
    quenda_test::writeWholeFile(file, std::string(size, 'q'));
    pid_t owner = fork();
    if (owner == 0) {
        int in = open(file.c_str(), O_RDONLY);
        dup2(in, 0);
        setenv("DISPLAY", desktop().server.displayName().c_str(), 1);
        execl("/usr/bin/xclip", "xclip", "-quiet", "-i", "-selection", "clipboard", "-t", "application/x-other",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    while (desktop().paste("application/x-other") != size) {
    }
    for (auto _ : state)
        if (desktop().paste("application/x-other") != size)
            state.SkipWithError("short paste");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
    kill(owner, SIGKILL);
    waitpid(owner, nullptr, 0);
}
BENCHMARK(BM_PasteFromXclip)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
