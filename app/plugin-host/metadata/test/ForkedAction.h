// Runs one of the program's actions as the program would, in a forked child of the test: standard
// output and error go to pipes that a thread of the test drains, and the action's result becomes the
// child's exit status. The child dies after a minute, so a hanging action fails its test instead of
// stalling the run.
#pragma once

#include "base/core/StandardStreams.h"
#include "base/test/ChildTestProcess.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace metadata_test {

class ForkedAction {
public:
    // `arguments` as main receives them (argument 0 the program).
    ForkedAction(std::function<int(int, char**)> action, std::vector<std::string> arguments) {
        int out[2], err[2];
        if (pipe(out) != 0 || pipe(err) != 0) {
            ADD_FAILURE() << "pipe";
            return;
        }
        // Nothing buffered in this process may reach the child's outputs.
        std::cout.flush();
        std::cerr.flush();
        std::fflush(nullptr);
        base::core::getOut()->flush();
        base::core::getError()->flush();
        mPid = fork();
        if (mPid == 0) {
            alarm(60);
            dup2(out[1], 1);
            dup2(err[1], 2);
            close(out[0]);
            close(err[0]);
            close(out[1]);
            close(err[1]);
            std::vector<char*> argv;
            for (auto& argument : arguments)
                argv.push_back(argument.data());
            argv.push_back(nullptr);
            int const status = action(static_cast<int>(arguments.size()), argv.data());
            base::core::getOut()->flush();
            base::core::getError()->flush();
            std::cout.flush();
            std::cerr.flush();
            _exit(status & 0xFF);
        }
        close(out[1]);
        close(err[1]);
        mDrain = std::thread([this, outFd = out[0], errFd = err[0]]() {
            quenda_test::pumpChildPipes(-1, std::string(), outFd, errFd, mResult);
        });
    }
    ~ForkedAction() { wait(); }
    ForkedAction(ForkedAction const&) = delete;
    ForkedAction& operator=(ForkedAction const&) = delete;

    quenda_test::ChildResult const& wait() {
        if (mDrain.joinable())
            mDrain.join();
        if (mPid > 0) {
            while (waitpid(mPid, &mResult.status, 0) < 0 && errno == EINTR) {
            }
            mPid = -1;
        }
        return mResult;
    }

private:
    pid_t mPid = -1;
    std::thread mDrain;
    quenda_test::ChildResult mResult;
};

} // namespace metadata_test
