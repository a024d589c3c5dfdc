// Test support: runs one case of this test binary again in a child process (a DISABLED_ test selected
// by filter), in a working directory of the caller's choice, with extra environment variables and a
// given standard input, and collects its exit status, standard output and standard error; the same for
// any program (runProgram). Also a temporary directory that removes itself.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace quenda_test {

class TemporaryDirectory {
public:
    TemporaryDirectory() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quenda-test-XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back(0);
        if (mkdtemp(name.data()) != nullptr)
            mPath = name.data();
    }
    ~TemporaryDirectory() {
        if (!mPath.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(mPath, ignored);
        }
    }
    TemporaryDirectory(TemporaryDirectory const&) = delete;
    TemporaryDirectory& operator=(TemporaryDirectory const&) = delete;

    std::string const& path() const { return mPath; }
    std::string file(std::string const& name) const { return mPath + "/" + name; }

private:
    std::string mPath;
};

// The standard output of a shell command, without its trailing line ends; "" when it cannot be started.
inline std::string shellOutput(std::string const& command) {
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            text.append(buffer, n);
        pclose(pipe);
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// LD_PRELOAD for a program of the system, not built with the sanitizers, that loads a library of ours
// built with them: the compiler's AddressSanitizer and UndefinedBehaviorSanitizer runtimes come first.
inline std::string sanitizerRuntimesToPreload() {
    return shellOutput("gcc -print-file-name=libasan.so") + " " + shellOutput("gcc -print-file-name=libubsan.so");
}

inline std::string readWholeFile(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeWholeFile(std::string const& path, std::string const& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

inline std::vector<std::string> splitLines(std::string const& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

struct ChildResult {
    int status = -1; // as waitpid reports it
    std::string out;
    std::string err;

    bool exitedWith(int code) const { return WIFEXITED(status) && WEXITSTATUS(status) == code; }
    bool killedBy(int signal) const { return WIFSIGNALED(status) && WTERMSIG(status) == signal; }
};

// Writes `input` to `inputFd` (closed when written, or at once when empty; -1 for none) while it reads
// `outFd` and `errFd` into the result's out and err, until both end; closes all three.
inline void pumpChildPipes(int inputFd, std::string const& input, int outFd, int errFd, ChildResult& result) {
    size_t inputWritten = 0;
    if (inputFd >= 0 && input.empty()) {
        close(inputFd);
        inputFd = -1;
    }
    while (outFd >= 0 || errFd >= 0) {
        pollfd fds[3];
        int count = 0;
        if (outFd >= 0)
            fds[count++] = {outFd, POLLIN, 0};
        if (errFd >= 0)
            fds[count++] = {errFd, POLLIN, 0};
        if (inputFd >= 0)
            fds[count++] = {inputFd, POLLOUT, 0};
        if (poll(fds, static_cast<nfds_t>(count), -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < count; ++i) {
            if (fds[i].revents == 0)
                continue;
            if (fds[i].fd == inputFd) {
                ssize_t n = write(inputFd, input.data() + inputWritten, input.size() - inputWritten);
                if (n > 0)
                    inputWritten += static_cast<size_t>(n);
                if (n < 0 || inputWritten == input.size()) {
                    close(inputFd);
                    inputFd = -1;
                }
                continue;
            }
            char buffer[65536];
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            std::string& target = fds[i].fd == outFd ? result.out : result.err;
            if (n > 0) {
                target.append(buffer, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                (fds[i].fd == outFd ? outFd : errFd) = -1;
            }
        }
    }
    if (inputFd >= 0)
        close(inputFd);
}

// The name of the environment variable that tells a DISABLED_ child case that it runs for real.
inline char const* const CHILD_CASE_VARIABLE = "QUENDA_CHILD_CASE";

// A child's value of a sanitizer's options variable (ASAN_OPTIONS, TSAN_OPTIONS, UBSAN_OPTIONS): this
// process's value, then `options`, which win where both set a flag. So a child keeps what the test run
// set, among it the file its reports go to (tools/test's log_path).
inline std::string withSanitizerOptions(char const* name, std::string const& options) {
    char const* current = std::getenv(name);
    return current && *current ? std::string(current) + ":" + options : options;
}

// Sanitizer runtimes take SIGSEGV and SIGBUS for themselves and would print their own report instead of
// letting the crash handler under test run; a child that crashes on purpose is started without that.
inline std::map<std::string, std::string> crashingChildEnvironment() {
    return {
        {"ASAN_OPTIONS", withSanitizerOptions("ASAN_OPTIONS", "handle_segv=0:handle_sigbus=0:use_sigaltstack=0")},
        {"TSAN_OPTIONS", withSanitizerOptions("TSAN_OPTIONS", "handle_segv=0:handle_sigbus=0:use_sigaltstack=0")},
        {"UBSAN_OPTIONS", withSanitizerOptions("UBSAN_OPTIONS", "handle_segv=0:handle_sigbus=0:use_sigaltstack=0")},
    };
}

// "NAME=value" entries of this process's environment changed by `changes` (an empty value removes a
// variable), to be made before a fork: between fork and exec only async-signal-safe calls.
inline std::vector<std::string> environmentWith(std::map<std::string, std::string> const& changes) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry) {
        std::string text(*entry);
        if (changes.count(text.substr(0, text.find('='))) == 0)
            entries.push_back(text);
    }
    for (auto const& [name, value] : changes)
        if (!value.empty())
            entries.push_back(name + "=" + value);
    return entries;
}

// Runs argv[0] (a path; no search) in workingDirectory with this process's environment changed by
// `environment` (an empty value removes a variable), feeds `input` and collects status and outputs.
inline ChildResult runProgram(std::vector<std::string> const& arguments, std::string const& workingDirectory,
                              std::map<std::string, std::string> const& environment = {},
                              std::string const& input = std::string()) {
    ChildResult result;
    if (arguments.empty()) {
        ADD_FAILURE() << "runProgram without a program";
        return result;
    }
    std::vector<std::string> environmentStrings = environmentWith(environment);
    std::vector<std::string> argumentStrings = arguments;
    std::vector<char*> argv;
    for (auto& text : argumentStrings)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& text : environmentStrings)
        envp.push_back(text.data());
    envp.push_back(nullptr);

    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe2: " << std::strerror(errno);
        return result;
    }
    pid_t pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        if (chdir(workingDirectory.c_str()) != 0)
            _exit(250);
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        execve(argv[0], argv.data(), envp.data());
        _exit(251);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (pid < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        close(in[1]);
        close(out[0]);
        close(err[0]);
        return result;
    }

    // Feed the input and drain both outputs together, so that no pipe fills up and blocks the child.
    signal(SIGPIPE, SIG_IGN);
    pumpChildPipes(in[1], input, out[0], err[0], result);
    while (waitpid(pid, &result.status, 0) < 0 && errno == EINTR) {
    }
    return result;
}

// Runs "<this binary> --gtest_filter=<test> --gtest_also_run_disabled_tests" in workingDirectory with
// CHILD_CASE_VARIABLE=childCase and the given variables (an empty value removes a variable).
inline ChildResult runTestInChild(std::string const& test, std::string const& childCase,
                                  std::string const& workingDirectory,
                                  std::map<std::string, std::string> environment = {},
                                  std::string const& input = std::string()) {
    char executable[4096];
    ssize_t length = readlink("/proc/self/exe", executable, sizeof executable - 1);
    if (length < 0) {
        ADD_FAILURE() << "readlink /proc/self/exe: " << std::strerror(errno);
        return ChildResult();
    }
    executable[length] = 0;
    environment[CHILD_CASE_VARIABLE] = childCase;
    return runProgram({executable, "--gtest_filter=" + test, "--gtest_also_run_disabled_tests"}, workingDirectory,
                      environment, input);
}

// In a DISABLED_ child case: the case this run was started for, or null when the test was run by hand.
inline char const* getChildCase() {
    return std::getenv(CHILD_CASE_VARIABLE);
}

} // namespace quenda_test
