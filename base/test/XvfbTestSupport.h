// A private X server for tests: Xvfb on a display number it picks itself (-displayfd), started by the
// test and killed by it (also when the test process dies). Shared by every test executable that needs
// an X server.
#pragma once

#include "base/test/HangBound.h"

#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace quenda_test {

inline bool pathExists(std::string const& path) {
    struct stat status{};
    return stat(path.c_str(), &status) == 0;
}

// A display number that has neither a socket nor a lock file (for a display nobody serves).
inline int findUnusedDisplayNumber(int from) {
    for (int number = from; number < from + 400; ++number) {
        std::string n = std::to_string(number);
        if (!pathExists("/tmp/.X11-unix/X" + n) && !pathExists("/tmp/.X" + n + "-lock"))
            return number;
    }
    return -1;
}

class Xvfb {
public:
    // `screen` is the geometry of screen 0 ("1280x1024x24"); `setDisplay` points DISPLAY of this process
    // at the server while it runs (restored by stop()).
    explicit Xvfb(std::string screen = "1280x1024x24", bool setDisplay = true)
        : mScreen(std::move(screen)), mSetDisplay(setDisplay) {}
    ~Xvfb() { stop(); }
    Xvfb(Xvfb const&) = delete;
    Xvfb& operator=(Xvfb const&) = delete;

    // Xvfb chooses a free display number itself (-displayfd) and writes it once it accepts clients, so
    // tests that start servers at the same time never end up on one display. False when none came up.
    bool start() {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0)
            return false;
        pid_t pid = fork();
        if (pid < 0) {
            close(pipeEnds[0]);
            close(pipeEnds[1]);
            return false;
        }
        if (pid == 0) {
            // The server goes with the test, also when the test crashes.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            close(pipeEnds[0]);
            int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            std::string fd = std::to_string(pipeEnds[1]);
            // Without -noreset the server resets when its last client leaves, and a test that connects
            // right then is refused.
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-noreset", "-screen", "0",
                   mScreen.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(pipeEnds[1]);
        std::string number;
        // Start-up takes well under a second; the bound only keeps a broken server from hanging the test.
        for (auto const deadline = testsupport::hangDeadline();
             number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline;) {
            pollfd ready{pipeEnds[0], POLLIN, 0};
            if (poll(&ready, 1, 10) > 0) {
                char buffer[16];
                ssize_t count = read(pipeEnds[0], buffer, sizeof buffer);
                if (count <= 0)
                    break;
                number.append(buffer, static_cast<size_t>(count));
            }
        }
        close(pipeEnds[0]);
        if (number.empty() || number.find('\n') == std::string::npos) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return false;
        }
        mPid = pid;
        mNumber = std::stoi(number);
        if (mSetDisplay) {
            char const* previous = std::getenv("DISPLAY");
            mHadDisplay = previous != nullptr;
            mPreviousDisplay = previous ? previous : "";
            setenv("DISPLAY", displayName().c_str(), 1);
        }
        return true;
    }

    // Ends the server (SIGTERM, or `signal`) and waits for it.
    void stop(int signal = SIGTERM) {
        if (mPid <= 0)
            return;
        kill(mPid, signal);
        int status = 0;
        waitpid(mPid, &status, 0);
        mPid = -1;
        if (mSetDisplay) {
            if (mHadDisplay)
                setenv("DISPLAY", mPreviousDisplay.c_str(), 1);
            else
                unsetenv("DISPLAY");
        }
    }

    bool isRunning() const { return mPid > 0; }
    std::string displayName() const { return ":" + std::to_string(mNumber); }

private:
    std::string mScreen;
    bool mSetDisplay;
    pid_t mPid = -1;
    int mNumber = -1;
    bool mHadDisplay = false;
    std::string mPreviousDisplay;
};

} // namespace quenda_test
