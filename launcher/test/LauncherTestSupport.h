// Test support for the launcher: a fake install directory (a copy of the launcher beside scripts that
// stand in for the Java runtime launcher and the splash program and record their arguments and
// environment), a home directory, and a stand-in for the application's "simple-command" service.
#pragma once

#include "base/test/ChildTestProcess.h"
#include "base/test/HangBound.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <netinet/in.h>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace launcher_test {

using quenda_test::ChildResult;
using quenda_test::readWholeFile;
using quenda_test::splitLines;
using quenda_test::writeWholeFile;

// Polls for a file that another process writes (no timing is asserted; the bound only stops a hang).
inline bool waitForFile(std::string const& path) {
    return testsupport::eventually([&] { return std::filesystem::exists(path); }, std::chrono::milliseconds(10));
}

inline std::map<std::string, std::string> parseEnvironment(std::string const& text) {
    std::map<std::string, std::string> variables;
    for (std::string const& line : splitLines(text)) {
        size_t equals = line.find('=');
        if (equals != std::string::npos)
            variables[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return variables;
}

inline void writeScript(std::string const& path, std::string const& body) {
    writeWholeFile(path, "#!/bin/sh\n" + body);
    chmod(path.c_str(), 0755);
}

// The recording stand-in for the Java runtime launcher, as I/bin/QuendaStudio: writes
// "$RECORD_DIR/java-$QUENDA_RUN.args" (one argument a line) and ".env", then waits for the file named by
// HOLD_FILE (when set) and ends with JAVA_STATUS, or kills itself with JAVA_SIGNAL.
inline void writeRecordingJavaRuntime(std::string const& install) {
    writeScript(install + "/bin/QuendaStudio",
                "out=\"$RECORD_DIR/java-$QUENDA_RUN\"\n"
                "env > \"$out.env\"\n"
                "printf '%s\\n' \"$@\" > \"$out.tmp\" && mv \"$out.tmp\" \"$out.args\"\n"
                "if [ -n \"$HOLD_FILE\" ]; then while [ ! -e \"$HOLD_FILE\" ]; do sleep 0.02; done; fi\n"
                "if [ -n \"$JAVA_SIGNAL\" ]; then kill -\"$JAVA_SIGNAL\" $$; fi\n"
                "exit ${JAVA_STATUS:-0}\n");
}

// A clean environment for a launcher run: HOME, the record directory and the run name for the recording
// stand-ins; HAS_SET_QUENDA_STUDIO_ENVIRONMENT, LD_LIBRARY_PATH, QUENDA_DEBUG_PORT and HOLD_FILE removed.
inline std::map<std::string, std::string> launcherEnvironment(std::string const& home, std::string const& records,
                                                              std::string const& run) {
    return {
        {"HOME", home},          {"RECORD_DIR", records},
        {"QUENDA_RUN", run},     {"HAS_SET_QUENDA_STUDIO_ENVIRONMENT", ""},
        {"LD_LIBRARY_PATH", ""}, {"QUENDA_DEBUG_PORT", ""},
        {"HOLD_FILE", ""},
    };
}

// The install directory I holds studio-launcher; I/bin/QuendaStudio is the recording Java stand-in and
// I/bin/splash-window writes "<record>/splash-<run>.args" and ".env", where run is the variable
// QUENDA_RUN.
class FakeInstall {
public:
    FakeInstall() {
        std::filesystem::create_directories(install() + "/bin");
        std::filesystem::create_directories(home());
        std::filesystem::create_directories(records());
        std::filesystem::copy_file(QUENDA_STUDIO_LAUNCHER, launcher());
        writeRecordingJavaRuntime(install());
        writeScript(install() + "/bin/splash-window",
                    "out=\"$RECORD_DIR/splash-$QUENDA_RUN\"\n"
                    "env > \"$out.env\"\n"
                    "printf '%s\\n' \"$@\" > \"$out.tmp\" && mv \"$out.tmp\" \"$out.args\"\n");
    }

    std::string install() const { return mRoot.file("install"); }
    std::string launcher() const { return install() + "/studio-launcher"; }
    std::string home() const { return mRoot.file("home"); }
    std::string userDirectory(std::string const& testBotId = std::string()) const {
        return home() + "/.QuendaStudio" + testBotId;
    }
    std::string records() const { return mRoot.file("records"); }
    std::string record(std::string const& name) const { return records() + "/" + name; }
    std::string root() const { return mRoot.path(); }

    // A clean environment: PATH, HOME, the record directory and the run name; `extra` adds or (with an
    // empty value) removes variables. HAS_SET_QUENDA_STUDIO_ENVIRONMENT and LD_LIBRARY_PATH are
    // removed unless `extra` sets them.
    std::map<std::string, std::string> environment(std::string const& run,
                                                   std::map<std::string, std::string> const& extra = {}) const {
        std::map<std::string, std::string> variables = launcherEnvironment(home(), records(), run);
        for (auto const& [name, value] : extra)
            variables[name] = value;
        return variables;
    }

    ChildResult run(std::string const& runName, std::vector<std::string> const& arguments,
                    std::map<std::string, std::string> const& extra = {}, std::string directory = std::string()) const {
        std::vector<std::string> argv{launcher()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return quenda_test::runProgram(argv, directory.empty() ? root() : directory, environment(runName, extra));
    }

    std::vector<std::string> javaArguments(std::string const& run) const {
        return splitLines(readWholeFile(record("java-" + run + ".args")));
    }
    std::map<std::string, std::string> javaEnvironment(std::string const& run) const {
        return parseEnvironment(readWholeFile(record("java-" + run + ".env")));
    }

private:
    quenda_test::TemporaryDirectory mRoot;
};

// The application's end of the "simple-command" service on a loopback port: accepts connections, checks
// the handshake by name ("simple-command" twice), accepts it and collects what follows until the
// launcher closes the connection.
class SimpleCommandServer {
public:
    SimpleCommandServer() {
        mListener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(mListener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(mListener, 4) != 0 ||
            getsockname(mListener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            ADD_FAILURE() << "cannot listen on loopback";
        mPort = ntohs(address.sin_port);
        mThread = std::thread([this] { serve(); });
    }
    ~SimpleCommandServer() {
        shutdown(mListener, SHUT_RDWR);
        mThread.join();
        close(mListener);
    }

    int port() const { return mPort; }
    // The bytes after the handshake of the first connection, once the launcher closed it.
    std::string received() {
        mThread.join();
        mThread = std::thread([] {});
        return mReceived;
    }
    std::string handshake() const { return mHandshake; }

    // "server-port" as the application writes it: the port, most significant byte first.
    void writePortFile(std::string const& path) const {
        std::string bytes{static_cast<char>(0), static_cast<char>(0), static_cast<char>(mPort >> 8),
                          static_cast<char>(mPort & 0xFF)};
        writeWholeFile(path, bytes);
        chmod(path.c_str(), 0600);
    }

private:
    static bool readExactly(int fd, std::string& into, size_t count) {
        while (count > 0) {
            char buffer[256];
            ssize_t n = read(fd, buffer, std::min(count, sizeof buffer));
            if (n <= 0)
                return false;
            into.append(buffer, static_cast<size_t>(n));
            count -= static_cast<size_t>(n);
        }
        return true;
    }

    void serve() {
        int connection = accept4(mListener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            return;
        // Magic, kind 2, then two binary strings: a 32-bit count and that many ASCII bytes.
        std::string header;
        bool ok = readExactly(connection, header, 5);
        for (int name = 0; ok && name < 2; ++name) {
            std::string count;
            ok = readExactly(connection, count, 4);
            if (ok) {
                header += count;
                size_t n = (static_cast<size_t>(static_cast<unsigned char>(count[2])) << 8) |
                           static_cast<unsigned char>(count[3]);
                ok = readExactly(connection, header, n);
            }
        }
        mHandshake = header;
        if (ok) {
            char accepted = 0;
            ok = write(connection, &accepted, 1) == 1;
        }
        while (ok) {
            char buffer[1024];
            ssize_t n = read(connection, buffer, sizeof buffer);
            if (n <= 0)
                break;
            mReceived.append(buffer, static_cast<size_t>(n));
        }
        close(connection);
    }

    int mListener = -1;
    int mPort = 0;
    std::thread mThread;
    std::string mHandshake;
    std::string mReceived;
};

// Holds the single-instance lock of a user directory the way a running launcher does.
class HeldLock {
public:
    explicit HeldLock(std::string const& userDirectory) {
        std::filesystem::create_directories(userDirectory);
        mFd = open((userDirectory + "/lock.pid").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (mFd < 0 || flock(mFd, LOCK_EX | LOCK_NB) != 0)
            ADD_FAILURE() << "cannot take the lock of " << userDirectory;
    }
    ~HeldLock() {
        if (mFd >= 0)
            close(mFd);
    }
    HeldLock(HeldLock const&) = delete;
    HeldLock& operator=(HeldLock const&) = delete;

private:
    int mFd = -1;
};

} // namespace launcher_test
