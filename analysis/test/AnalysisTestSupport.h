// Helpers for the analysis tests: programs run as child processes (our host, vamp-simple-host, sox,
// python3) with their outputs collected, the Vamp search path of the built plug-ins, the environment a
// foreign host needs to load our sanitized plug-in, and test signals written as WAVE files.
#pragma once

#include "base/test/ChildTestProcess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace analysis::test {

using quenda_test::readWholeFile;
using quenda_test::splitLines;
using quenda_test::TemporaryDirectory;
using quenda_test::writeWholeFile;

struct ProgramResult {
    int status = -1; // the exit code, or 128 + the signal
    std::string out;
    std::string err;
};

// Runs arguments[0] (searched on the PATH) in workingDirectory with extra environment variables; its
// standard output and error go through files there.
inline ProgramResult runProgram(std::vector<std::string> const& arguments, std::string const& workingDirectory,
                                std::map<std::string, std::string> const& environment = {}) {
    ProgramResult result;
    std::string const outPath = workingDirectory + "/.stdout";
    std::string const errPath = workingDirectory + "/.stderr";
    pid_t const pid = fork();
    if (pid == 0) {
        int const out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int const err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || chdir(workingDirectory.c_str()) != 0)
            _exit(127);
        dup2(out, 1);
        dup2(err, 2);
        for (auto const& [name, value] : environment)
            setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> argv;
        for (std::string const& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    if (pid < 0)
        return result;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = readWholeFile(outPath);
    result.err = readWholeFile(errPath);
    std::remove(outPath.c_str());
    std::remove(errPath.c_str());
    return result;
}

inline std::string directoryOf(char const* path) {
    return std::filesystem::path(path).parent_path().string();
}

inline char const* const EXAMPLE_PLUGINS = "/usr/lib/x86_64-linux-gnu/vamp";

// Our onset finder, the probes and Debian's example plug-ins.
inline std::string vampPath() {
    return directoryOf(ONSET_FINDER_PATH) + ":" + directoryOf(ANALYSIS_PROBE_PATH) + ":" + EXAMPLE_PLUGINS;
}

// VAMP_PATH for a host that is not sanitized itself; when our plug-in is, the sanitizer runtimes have
// to be loaded first (and leak checking is off: the foreign host is not ours to check).
inline std::map<std::string, std::string> foreignHostEnvironment() {
    std::map<std::string, std::string> environment{{"VAMP_PATH", vampPath()}};
    if (QUENDA_SANITIZED) {
        environment["LD_PRELOAD"] = quenda_test::sanitizerRuntimesToPreload();
        environment["ASAN_OPTIONS"] = quenda_test::withSanitizerOptions("ASAN_OPTIONS", "detect_leaks=0");
    }
    return environment;
}

inline std::map<std::string, std::string> ourHostEnvironment() {
    return {{"VAMP_PATH", vampPath()}};
}

// Interleaved float frames as a WAVE file made by sox (16-bit unless bits says otherwise).
inline void writeWave(std::string const& path, unsigned rate, unsigned channels, std::vector<float> const& frames,
                      int bits = 16) {
    std::string const raw = path + ".raw";
    {
        FILE* f = std::fopen(raw.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(frames.data(), sizeof(float), frames.size(), f);
        std::fclose(f);
    }
    std::string const encoding = bits == 32 ? " -e floating-point -b 32 " : " -e signed -b 16 ";
    std::string const command = "sox -t raw -r " + std::to_string(rate) + " -c " + std::to_string(channels) +
                                " -e floating-point -b 32 " + raw + encoding + path + " > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::remove(raw.c_str());
}

// Clicks: short windowed sine bursts of the given peak at the given times, over low noise (above the
// onset finder's default noise floor, so that the detector's curve is never exactly flat).
inline std::vector<float> clickSignal(unsigned rate, double seconds, std::vector<double> const& times,
                                      float peak = 0.8f, float noise = 0.004f) {
    std::vector<float> x(size_t(rate * seconds));
    uint32_t state = 12345;
    for (float& v : x) {
        state = state * 1664525u + 1013904223u;
        v = noise * (float(state >> 8) / 16777216.0f - 0.5f);
    }
    size_t const burst = rate / 240; // about 4 ms
    for (double t : times) {
        size_t const start = size_t(t * rate);
        for (size_t k = 0; k < burst && start + k < x.size(); ++k) {
            double const window = 0.5 - 0.5 * std::cos(2.0 * M_PI * double(k) / double(burst - 1));
            x[start + k] += float(peak * window * std::sin(2.0 * M_PI * 3000.0 * double(k) / rate));
        }
    }
    return x;
}

} // namespace analysis::test
