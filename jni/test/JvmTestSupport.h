// Test support for the JNI libraries: a real Java virtual machine plays the application.
//
// The Java test classes under jni/test/java are compiled with javac at test time into the build tree
// (once; concurrent test processes wait on a lock file). A JavaProcess runs "java" with those classes
// and -Djava.library.path at the libraries' build directory, talking to the test over standard input
// and output; it is killed when the test ends, also when it fails. Under the sanitizer build the plain
// java launcher must load the sanitizer runtimes first (LD_PRELOAD), leak checking is off (the JVM never
// frees everything) and SIGSEGV stays the JVM's own (it uses it for null checks and safepoints).
//
// Usable by every JNI library's tests: the directories come from the compile definitions
// QUENDA_JNI_LIBRARY_DIR, QUENDA_JAVA_TEST_SOURCES, QUENDA_JAVA_TEST_CLASSES, QUENDA_JAVAC and QUENDA_JAVA.
#pragma once

#include "base/test/ChildTestProcess.h"
#include "base/test/HangBound.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace jni_test {


// What a plain java launcher needs to load a library built with the sanitizers.
inline std::map<std::string, std::string> jvmEnvironment() {
    std::map<std::string, std::string> environment;
    // The probes read and write UTF-8 lines and the tests hand them texts beyond ASCII: the JVM takes its
    // default charset from the locale, which a bare machine leaves at POSIX (ASCII).
    environment["LC_ALL"] = "C.UTF-8";
#if defined(__SANITIZE_ADDRESS__)
    environment["LD_PRELOAD"] = quenda_test::sanitizerRuntimesToPreload();
    environment["ASAN_OPTIONS"] =
        "detect_leaks=0:handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:use_sigaltstack=0:"
        "allow_user_segv_handler=1:detect_stack_use_after_return=0";
    environment["UBSAN_OPTIONS"] = "halt_on_error=1:print_stacktrace=1";
#endif
    return environment;
}

// Compiles every .java file below the test sources into the class directory when any is newer than the
// last compilation. Returns the class directory, empty on failure (with the compiler's output added to
// the test's failure).
inline std::string compileJavaTestClasses() {
    namespace fs = std::filesystem;
    std::string const classes = QUENDA_JAVA_TEST_CLASSES;
    fs::create_directories(classes);
    int lock = open((classes + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0 || flock(lock, LOCK_EX) != 0) {
        ADD_FAILURE() << "cannot lock " << classes;
        return std::string();
    }
    std::vector<std::string> sources;
    // Not file_time_type{}: libstdc++ puts the file clock's epoch in 2174, after every real time.
    fs::file_time_type newest = fs::file_time_type::min();
    for (auto const& entry : fs::recursive_directory_iterator(QUENDA_JAVA_TEST_SOURCES)) {
        if (entry.path().extension() == ".java") {
            sources.push_back(entry.path().string());
            newest = std::max(newest, fs::last_write_time(entry.path()));
        }
    }
    std::string stamp = classes + "/.compiled";
    std::string result = classes;
    if (!fs::exists(stamp) || fs::last_write_time(stamp) < newest) {
        std::vector<std::string> command{QUENDA_JAVAC, "-nowarn", "-d", classes};
        command.insert(command.end(), sources.begin(), sources.end());
        quenda_test::ChildResult compiled = quenda_test::runProgram(command, "/");
        if (compiled.exitedWith(0)) {
            quenda_test::writeWholeFile(stamp, "");
        } else {
            ADD_FAILURE() << "javac failed:\n" << compiled.out << compiled.err;
            result.clear();
        }
    }
    close(lock);
    return result;
}

// One JVM running a test class's main method, with pipes to its standard input and output; its
// standard error is collected in a file and shown when a line does not come.
class JavaProcess {
public:
    // `classPathPrefix` goes before the test classes on the class path (classes that replace some).
    JavaProcess(std::string const& mainClass, std::vector<std::string> const& arguments,
                std::map<std::string, std::string> const& extraEnvironment = {}, std::string const& classPathPrefix = "") {
        std::string classes = compileJavaTestClasses();
        if (classes.empty())
            return;
        if (!classPathPrefix.empty())
            classes = classPathPrefix + ":" + classes;
        std::vector<std::string> argv{QUENDA_JAVA, "-Xshare:off", "-Djava.library.path=" QUENDA_JNI_LIBRARY_DIR, "-cp", classes,
                                      mainClass};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        std::map<std::string, std::string> environment = jvmEnvironment();
        for (auto const& [name, value] : extraEnvironment)
            environment[name] = value;
        mErrorFile = mDirectory.file("stderr");

        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
            return;
        int errorFd = open(mErrorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        std::vector<char*> args;
        for (auto& text : argv)
            args.push_back(text.data());
        args.push_back(nullptr);
        std::vector<std::string> environmentStrings = quenda_test::environmentWith(environment);
        std::vector<char*> envp;
        for (auto& text : environmentStrings)
            envp.push_back(text.data());
        envp.push_back(nullptr);
        mPid = fork();
        if (mPid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            dup2(in[0], 0);
            dup2(out[1], 1);
            dup2(errorFd, 2);
            execve(args[0], args.data(), envp.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        close(errorFd);
        mInput = in[1];
        mOutput = out[0];
    }
    ~JavaProcess() {
        if (mInput >= 0)
            close(mInput);
        if (mOutput >= 0)
            close(mOutput);
        if (mPid > 0) {
            kill(mPid, SIGKILL);
            waitpid(mPid, nullptr, 0);
        }
    }
    JavaProcess(JavaProcess const&) = delete;
    JavaProcess& operator=(JavaProcess const&) = delete;

    bool isRunning() const { return mPid > 0; }

    // The next line of standard output; nullopt when the process ended or nothing came by the hang bound
    // (a bound against a hang, not a timing expectation).
    std::optional<std::string> readLine() {
        while (true) {
            size_t newline = mBuffered.find('\n');
            if (newline != std::string::npos) {
                std::string line = mBuffered.substr(0, newline);
                mBuffered.erase(0, newline + 1);
                return line;
            }
            pollfd ready{mOutput, POLLIN, 0};
            if (mOutput < 0 || poll(&ready, 1, static_cast<int>(testsupport::HANG_SECONDS * 1000)) <= 0)
                return std::nullopt;
            char buffer[4096];
            ssize_t n = read(mOutput, buffer, sizeof buffer);
            if (n <= 0)
                return std::nullopt;
            mBuffered.append(buffer, static_cast<size_t>(n));
        }
    }

    // Reads lines until one equals `line`; the lines before it are returned through `skipped`.
    bool waitForLine(std::string const& line, std::vector<std::string>* skipped = nullptr) {
        while (std::optional<std::string> next = readLine()) {
            if (*next == line)
                return true;
            if (skipped)
                skipped->push_back(*next);
        }
        return false;
    }

    void writeLine(std::string const& line) {
        std::string text = line + "\n";
        if (write(mInput, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            ADD_FAILURE() << "cannot write to the JVM";
    }

    // Closes standard input and waits for the exit status.
    int finish() {
        close(mInput);
        mInput = -1;
        int status = -1;
        if (mPid > 0)
            waitpid(mPid, &status, 0);
        mPid = -1;
        return status;
    }

    std::string errorOutput() const { return quenda_test::readWholeFile(mErrorFile); }

private:
    quenda_test::TemporaryDirectory mDirectory;
    std::string mErrorFile;
    pid_t mPid = -1;
    int mInput = -1;
    int mOutput = -1;
    std::string mBuffered;
};

} // namespace jni_test
