// A private X server for the plug-in host tests: Xvfb on a free display number, started by the test and
// killed by it. DISPLAY points at it while it runs.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace plugin_host_test {

inline bool pathExists(std::string const& path) {
    struct stat status{};
    return stat(path.c_str(), &status) == 0;
}

// A display number that has neither a socket nor a lock file.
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
    Xvfb() = default;
    ~Xvfb() { stop(); }
    Xvfb(Xvfb const&) = delete;
    Xvfb& operator=(Xvfb const&) = delete;

    // Tries free display numbers until one server comes up (another test may take a number at the same
    // time). False when none did.
    bool start() {
        int from = 100 + static_cast<int>(getpid() % 500);
        for (int attempt = 0; attempt < 10; ++attempt) {
            int number = findUnusedDisplayNumber(from);
            if (number < 0)
                return false;
            if (launch(number))
                return true;
            from = number + 1;
        }
        return false;
    }

    void stop() {
        if (mPid <= 0)
            return;
        kill(mPid, SIGTERM);
        int status = 0;
        waitpid(mPid, &status, 0);
        mPid = -1;
        if (mHadDisplay)
            setenv("DISPLAY", mPreviousDisplay.c_str(), 1);
        else
            unsetenv("DISPLAY");
    }

    std::string displayName() const { return ":" + std::to_string(mNumber); }

private:
    bool launch(int number) {
        std::string display = ":" + std::to_string(number);
        pid_t pid = fork();
        if (pid < 0)
            return false;
        if (pid == 0) {
            // The server goes with the test, also when the test crashes.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            int null = open("/dev/null", O_RDWR);
            dup2(null, 1);
            dup2(null, 2);
            // Without -noreset the server resets when its last client leaves, and a test that connects
            // right then is refused.
            execlp("Xvfb", "Xvfb", display.c_str(), "-nolisten", "tcp", "-noreset", "-screen", "0", "1280x1024x24",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
        // Start-up takes well under a second; the bound only keeps a broken server from hanging the test.
        for (int i = 0; i < 1000; ++i) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid)
                return false;
            if (pathExists(socket)) {
                mPid = pid;
                mNumber = number;
                char const* previous = std::getenv("DISPLAY");
                mHadDisplay = previous != nullptr;
                mPreviousDisplay = previous ? previous : "";
                setenv("DISPLAY", display.c_str(), 1);
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return false;
    }

    pid_t mPid = -1;
    int mNumber = -1;
    bool mHadDisplay = false;
    std::string mPreviousDisplay;
};

} // namespace plugin_host_test
