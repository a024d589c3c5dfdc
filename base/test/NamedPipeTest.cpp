/*
 * Exercises FIFO pairs between a server and its clients, and an epoll wrapper that hands events to
 * callbacks. Each pipe test gets a private directory through the USER variable, creates the server
 * first so that the paths exist, and then connects the client from another thread or process while
 * the server waits. Data flows both ways over the two streams of a connection, and failures are
 * compared as exception texts. Tests of blocking reads watch the kernel's thread state to act only
 * once the reader sleeps, with a deadline on the waiting. The epoll tests use plain pipes as
 * descriptors whose readiness they control.
 */
#include "base/core/Epoll.h"
#include "base/core/Exception.h"
#include "base/core/NamedPipe.h"
#include "base/core/SharedResourceName.h"
#include "base/test/HangBound.h"
#include "base/test/ProcessState.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <string>
#include <sys/epoll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace base::core;

namespace {

// Turns an expected failure into a comparable string. The fallback text differs from the real
// messages, so an action that wrongly succeeds fails the comparison; exceptions of other types
// pass through to the framework.
std::string ioMessage(std::function<void()> const& action) {
    try {
        action();
    } catch (IOException const& e) {
        return e.getMessage().getStdString();
    }
    return "(no exception)";
}

// A user name of the test's own, so that its pipe directory is new and is removed afterwards.
class NamedPipeTest : public ::testing::Test {
protected:
    // Must run before any pipe call, because the pipe directory is derived from USER. The process
    // id keeps test processes that run at the same time apart, and a directory left by an earlier
    // process with the same id is removed first.
    void SetUp() override {
        char const* user = std::getenv("USER");
        // The text is copied before setenv, since changing the variable may invalidate the pointer
        // from getenv. The flag keeps an unset variable apart from an empty one, so that TearDown
        // can restore either.
        mHadUser = user != nullptr;
        if (mHadUser)
            mOldUser = user;
        mUser = "quenda-pipe-test-" + std::to_string(getpid());
        setenv("USER", mUser.c_str(), 1);
        mDirectory = "/tmp/pipes-" + mUser;
        std::filesystem::remove_all(mDirectory);
    }
    void TearDown() override {
        // The overload with an error code does not throw on a failed removal, so USER is restored
        // in that case too.
        std::error_code ignored;
        std::filesystem::remove_all(mDirectory, ignored);
        if (mHadUser)
            setenv("USER", mOldUser.c_str(), 1);
        else
            unsetenv("USER");
    }

    // Builds the path independently of NamedPipe for comparison. The result contains a double
    // slash, which path lookup treats as one, but the error texts quote the path, so the spelling
    // has to match exactly.
    std::string path(char const* name, char const* suffix) const {
        return mDirectory + "/" + getSharedResourceName(String(name)) + suffix;
    }
    // lstat looks at the entry itself, so a symlink counts as existing even when its target is
    // gone. Any failure is taken as absence.
    static bool exists(std::string const& p) {
        struct stat status{};
        return lstat(p.c_str(), &status) == 0;
    }

    std::string mUser;
    std::string mDirectory;

private:
    bool mHadUser = false;
    std::string mOldUser;
};

// The flush pushes the text out of any buffer in the stream. Without it a peer could wait for data
// that has not yet entered the pipe.
void writeText(OutputStream* out, char const* text) {
    out->writeString(text);
    out->flush();
}

// The state letter of a thread of this process ('S': asleep, as in a blocking read).
char taskState(pid_t task) {
    return testsupport::statState("/proc/self/task/" + std::to_string(task) + "/stat");
}

} // namespace

TEST_F(NamedPipeTest, PathsAreTheUsersDirectoryAndTheSharedName) {
    std::string shared = getSharedResourceName(String("main"));
    EXPECT_EQ(NamedPipe::getPipeDirectory(), mDirectory.c_str());
    EXPECT_EQ(NamedPipe::getServerToClientPath(String("main")).getStdString(), mDirectory + "/" + shared + "-to-client");
    EXPECT_EQ(NamedPipe::getClientToServerPath(String("main")).getStdString(), mDirectory + "/" + shared + "-from-client");
    EXPECT_NE(NamedPipe::getServerToClientPath(String("main")).getStdString().find("//"), std::string::npos);
}

// The server and a client in another process (python3) that echoes, as hexadecimal, every byte it got
// until the server closed its end. The little-endian int proves the byte order on the wire.
TEST_F(NamedPipeTest, ServerTalksToAClientInAnotherProcess) {
    // The FIFOs exist as soon as create returns, before any client is there, so their modes can be
    // checked and the child can open them by path.
    SmartPtr<NamedServerPipe> server = NamedServerPipe::create(String("echo"), true, true);
    std::string toClient = path("echo", "-to-client"), fromClient = path("echo", "-from-client");
    struct stat status{};
    ASSERT_EQ(stat(toClient.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(mDirectory.c_str(), &status), 0);
    // The mask 07777 also covers the set-id and sticky bits, so the directory must have exactly
    // 0700 and no special bit.
    EXPECT_EQ(status.st_mode & 07777, 0700u);

    // An ordinary open of a FIFO waits for the other end, so the order of the two opens matters:
    // first the one to the client, then the one from it. read() without a size returns only at end
    // of stream, hence the answer comes after the server has closed its output.
    std::string program = "import sys\n"
                          "inp = open(sys.argv[1], 'rb')\n"
                          "out = open(sys.argv[2], 'wb')\n"
                          "data = inp.read()\n"
                          "out.write((data.hex() + '\\n').encode())\n";
    pid_t child = fork();
    if (child == 0) {
        execlp("python3", "python3", "-c", program.c_str(), toClient.c_str(), fromClient.c_str(), nullptr);
        // Reached only when exec fails. _exit leaves without running the exit handlers and
        // flushing the stdio buffers that the child copied from the test process.
        _exit(127);
    }
    ASSERT_GT(child, 0);

    SmartPtr<NamedPipe> connection = server->waitForClientToConnect(nullptr);
    EXPECT_FALSE(exists(toClient));   // removed once both ends are open
    EXPECT_FALSE(exists(fromClient));
    OutputStream* out = connection->getOutputStream();
    InputStream* in = connection->getInputStream();
    ASSERT_NE(out, nullptr);
    ASSERT_NE(in, nullptr);
    out->writeString("hi\n");
    out->writeInt32(1);
    // Closing comes before reading the answer: the child still waits for end of stream, and with
    // the output open both sides would wait for each other.
    out->close();

    // "hi\n" is 68 69 0a, and the integer 1 follows as 01 00 00 00 with its lowest byte first.
    EXPECT_EQ(in->readLine().getStdString(), "68690a01000000");
    uint8_t byte;
    // End of stream is reported once as zero bytes; a further read is an error. A reader therefore
    // has to stop at the first zero.
    EXPECT_EQ(in->readBytes(&byte, 1), 0u); // the client closed its end
    EXPECT_EQ(ioMessage([&] { in->readBytes(&byte, 1); }), "Input pipe has been closed");

    int childStatus = 0;
    // Collects the child so that it does not stay a zombie, and shows that the script ended
    // normally.
    waitpid(child, &childStatus, 0);
    EXPECT_TRUE(WIFEXITED(childStatus) && WEXITSTATUS(childStatus) == 0);
}

TEST_F(NamedPipeTest, ClientAndServerInOneProcessBothWays) {
    SmartPtr<NamedServerPipe> server = NamedServerPipe::create(String("both"), true, true);
    SmartPtr<NamedPipe> client;
    // Connecting and waiting each need the other side, so one of them runs on its own thread. The
    // join makes the assignment to client visible before it is used.
    std::thread connector([&] { client = NamedPipe::connectToServer(String("both"), nullptr, true, true); });
    SmartPtr<NamedPipe> connection = server->waitForClientToConnect(nullptr);
    connector.join();

    writeText(connection->getOutputStream(), "ping\n");
    EXPECT_EQ(client->getInputStream()->readLine().getStdString(), "ping");
    writeText(client->getOutputStream(), "pong\n");
    EXPECT_EQ(connection->getInputStream()->readLine().getStdString(), "pong");

    // The paths are gone, so this server serves no second client.
    std::string message = ioMessage([&] { server->waitForClientToConnect(nullptr); });
    // rfind with start 0 finds the text only at the very beginning, so this compares a prefix and
    // leaves the system's reason after the colon open.
    EXPECT_EQ(message.rfind("Could not open named pipe \"both\" with path \"" + path("both", "-to-client") + "\": ", 0), 0u)
        << message;
}

TEST_F(NamedPipeTest, OneWayPipeHasOnlyThatStream) {
    // The first flag stands for the direction from client to server, the second for server to
    // client. With false and true only the "-to-client" FIFO is made, and client and server must
    // pass the same pair.
    SmartPtr<NamedServerPipe> server = NamedServerPipe::create(String("oneway"), false, true);
    EXPECT_TRUE(exists(path("oneway", "-to-client")));
    EXPECT_FALSE(exists(path("oneway", "-from-client")));
    SmartPtr<NamedPipe> client;
    std::thread connector([&] { client = NamedPipe::connectToServer(String("oneway"), nullptr, false, true); });
    SmartPtr<NamedPipe> connection = server->waitForClientToConnect(nullptr);
    connector.join();
    EXPECT_EQ(connection->getInputStream(), nullptr);
    EXPECT_EQ(client->getOutputStream(), nullptr);
    writeText(connection->getOutputStream(), "one way\n");
    EXPECT_EQ(client->getInputStream()->readLine().getStdString(), "one way");

    // With neither direction there is nothing to open, so this succeeds although no server of that
    // name exists.
    SmartPtr<NamedPipe> none = NamedPipe::connectToServer(String("nothing"), nullptr, false, false);
    EXPECT_EQ(none->getInputStream(), nullptr);
    EXPECT_EQ(none->getOutputStream(), nullptr);
}

// close() on the reading end from another thread: the next read sees end of stream, then "closed".
TEST_F(NamedPipeTest, ClosedInputReadsEndOfStreamThenFails) {
    SmartPtr<NamedServerPipe> server = NamedServerPipe::create(String("close"), true, true);
    SmartPtr<NamedPipe> client;
    std::thread connector([&] { client = NamedPipe::connectToServer(String("close"), nullptr, true, true); });
    SmartPtr<NamedPipe> connection = server->waitForClientToConnect(nullptr);
    connector.join();

    InputStream* in = client->getInputStream();
    std::thread closer([&] { in->close(); });
    // The join puts the close before the read, so this covers a reader that arrives late; a read
    // already waiting is the next test's case.
    closer.join();
    uint8_t byte;
    EXPECT_EQ(in->readBytes(&byte, 1), 0u);
    EXPECT_EQ(ioMessage([&] { in->readBytes(&byte, 1); }), "Input pipe has been closed");

    OutputStream* out = client->getOutputStream();
    out->close();
    out->close(); // once only
    // The text may sit in a buffer until the flush, so the write and the flush are wrapped
    // together and either may raise the error.
    EXPECT_EQ(ioMessage([&] { writeText(out, "x"); }), "Output pipe has been closed");
}

// A read that already waits for data (the writer still connected and silent) ends with end of stream
// when another thread closes the input.
TEST_F(NamedPipeTest, CloseEndsAReadThatWaits) {
    SmartPtr<NamedServerPipe> server = NamedServerPipe::create(String("wake"), true, true);
    SmartPtr<NamedPipe> client;
    std::thread connector([&] { client = NamedPipe::connectToServer(String("wake"), nullptr, true, true); });
    SmartPtr<NamedPipe> connection = server->waitForClientToConnect(nullptr);
    connector.join();

    InputStream* in = client->getInputStream();
    std::atomic<pid_t> task{0};
    // A future can be waited for with a time limit, which a thread join cannot, so a read that
    // hangs becomes a failure and not a stuck test.
    std::promise<size_t> read;
    std::future<size_t> result = read.get_future();
    std::thread reader([&] {
        // The kernel's thread id is published before the read begins; 0 means that the reader has
        // not started yet, so the poll below knows when there is a state to look up.
        task.store(gettid());
        uint8_t byte;
        read.set_value(in->readBytes(&byte, 1));
    });
    // The read waits once the kernel shows the reader's thread asleep.
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(testsupport::HANG_SECONDS);
    // Closing earlier could hit the moment before the read, which would test nothing new. The
    // deadline ends the loop even if the sleeping state is never seen.
    while ((task.load() == 0 || taskState(task.load()) != 'S') && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    in->close();
    bool const ended =
        result.wait_for(std::chrono::duration<double>(testsupport::HANG_SECONDS)) == std::future_status::ready;
    if (!ended) {
        // Lets the hung read end so that the test can.
        writeText(connection->getOutputStream(), "x");
    }
    // Joined before the assertion, because ASSERT_TRUE returns on failure and destroying a thread
    // that is still joinable ends the process.
    reader.join();
    ASSERT_TRUE(ended) << "the read still waits";
    EXPECT_EQ(result.get(), 0u);
}

// The real-time read of a peer's answer: a read interrupted by a signal goes on, and the end of stream that
// follows is told from an error by errno 0, so that the lost peer is reported as gone, not as interrupted.
// A read that never returns fails the test: the reader is let go with what it uses, rather than joined.
TEST_F(NamedPipeTest, TryReadFullyGoesOnAfterAnInterruptionAndEndsAtEndOfStreamWithoutAnError) {
    // Static because a signal handler is a plain function and its lambda cannot capture locals.
    static std::atomic<int> interruptions{0};
    // Zero initialisation leaves sa_flags without SA_RESTART, so the blocked system call returns
    // with EINTR and does not resume by itself in the kernel. Only then is the retry in
    // tryReadFully put to the test.
    struct sigaction interrupting {};
    interrupting.sa_handler = [](int) { interruptions.fetch_add(1); };
    sigemptyset(&interrupting.sa_mask);
    struct sigaction earlier {};
    ASSERT_EQ(0, sigaction(SIGUSR1, &interrupting, &earlier));
    struct Shared {
        SmartPtr<NamedPipe> client;
        SmartPtr<NamedPipe> connection;
        std::atomic<pid_t> task{0};
        std::promise<std::pair<bool, int>> read;
    };
    // The reader's lambda holds its own copy of this pointer, so the pipes, the thread id and the
    // promise stay alive if the thread is detached and the test returns.
    auto const shared = std::make_shared<Shared>();
    SmartPtr<NamedServerPipe> server = NamedServerPipe::create(String("interrupted"), true, true);
    std::thread connector(
        [&] { shared->client = NamedPipe::connectToServer(String("interrupted"), nullptr, true, true); });
    shared->connection = server->waitForClientToConnect(nullptr);
    connector.join();

    // Goes below the buffering layer to the pipe's own stream, which has tryReadFully. The static
    // cast relies on getInputStream handing out a BufferedInputStream; the dynamic cast is checked
    // on the next line.
    auto* in = dynamic_cast<NamedPipeInputStream*>(
        static_cast<BufferedInputStream*>(shared->client->getInputStream())->getSource());
    ASSERT_NE(nullptr, in);
    std::future<std::pair<bool, int>> result = shared->read.get_future();
    std::thread reader([shared, in] {
        shared->task.store(gettid());
        uint8_t bytes[4];
        // Cleared so that an old error is not mistaken for one of this read. errno belongs to the
        // thread, so it has to be picked up here and passed on with the result.
        errno = 0;
        bool const whole = in->tryReadFully(bytes, sizeof bytes);
        shared->read.set_value({whole, errno});
    });
    // A single deadline covers both waits for sleep and the wait for the handler, so their delays
    // do not add up to three full periods.
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(testsupport::HANG_SECONDS);
    auto asleep = [&] {
        while ((shared->task.load() == 0 || taskState(shared->task.load()) != 'S') &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    asleep();
    // The static counter keeps its value when the test is repeated in one process, so it starts
    // again at zero. tgkill then aims the signal at the reader's thread; one sent to the whole
    // process could be handled by another thread and leave the read undisturbed.
    interruptions.store(0);
    ::syscall(SYS_tgkill, getpid(), shared->task.load(), SIGUSR1);
    while (interruptions.load() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Asleep again after the handler: in the read that goes on.
    asleep();
    writeText(shared->connection->getOutputStream(), "ab");
    // Two of the four bytes wanted are delivered and then the writer goes, so the read can finish
    // only by noticing end of stream.
    shared->connection->getOutputStream()->close();
    bool const ended =
        result.wait_for(std::chrono::duration<double>(testsupport::HANG_SECONDS)) == std::future_status::ready;
    if (ended) {
        reader.join();
    } else {
        // The reader keeps the pipes and its promise; the process's end takes it.
        reader.detach();
    }
    // The earlier handler is put back on both paths and before the assertion that may return, so
    // later tests do not inherit this one.
    sigaction(SIGUSR1, &earlier, nullptr);
    ASSERT_TRUE(ended) << "the read did not return at the end of the stream";
    EXPECT_EQ(1, interruptions.load());
    // The pair holds whether all four bytes came and the errno after the call. False with 0 means
    // a lost peer; false with EINTR would mean that the interruption leaked out.
    std::pair<bool, int> const outcome = result.get();
    EXPECT_FALSE(outcome.first) << "two bytes of four, then the end";
    EXPECT_EQ(0, outcome.second) << std::strerror(outcome.second);
}

TEST_F(NamedPipeTest, DestroyedServerRemovesItsFifos) {
    {
        // The inner block ends the server's life before the checks. No client ever connects, so
        // the removal must come from its destruction and not from the connection step.
        SmartPtr<NamedServerPipe> server = NamedServerPipe::create(String("gone"), true, true);
        EXPECT_TRUE(exists(path("gone", "-to-client")));
        EXPECT_TRUE(exists(path("gone", "-from-client")));
    }
    EXPECT_FALSE(exists(path("gone", "-to-client")));
    EXPECT_FALSE(exists(path("gone", "-from-client")));
}

// The directory must be ours, a real directory and closed to others. One we own with a wider mode is
// narrowed by the server; a symlink, or a directory that turned unsafe before a client connects, is
// refused; a FIFO path replaced by a symlink is not followed.
TEST_F(NamedPipeTest, UnsafeDirectoriesAndLinksAreRefused) {
    ASSERT_EQ(mkdir(mDirectory.c_str(), 0777), 0);
    // mkdir applies the umask to its mode, so the wide mode has to be set explicitly.
    ASSERT_EQ(chmod(mDirectory.c_str(), 0777), 0);
    SmartPtr<NamedServerPipe> server = NamedServerPipe::create(String("narrowed"), true, true);
    struct stat status{};
    ASSERT_EQ(stat(mDirectory.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0700u);

    // 0722 gives group and others write permission only. The server is already running, so this
    // shows that the client checks the directory itself when it connects.
    ASSERT_EQ(chmod(mDirectory.c_str(), 0722), 0);
    std::string message = ioMessage([] { NamedPipe::connectToServer(String("narrowed"), nullptr, true, true); });
    EXPECT_EQ(message, "Could not open named pipe \"narrowed\" with path \"" + path("narrowed", "-to-client") +
                           "\": directory " + mDirectory + " is writable by other users");
    // Back to a proper mode, so that the next refusal can come only from the link.
    ASSERT_EQ(chmod(mDirectory.c_str(), 0700), 0);

    // The link points to a real FIFO with mode 0600, so a connection that followed it would find a
    // usable target. The expected text is that of ELOOP, which an open with O_NOFOLLOW gives for a
    // symlink.
    std::string target = path("narrowed", "-to-client") + "-target";
    ASSERT_EQ(mkfifo(target.c_str(), 0600), 0);
    ASSERT_EQ(unlink(path("narrowed", "-to-client").c_str()), 0);
    ASSERT_EQ(symlink(target.c_str(), path("narrowed", "-to-client").c_str()), 0);
    message = ioMessage([] { NamedPipe::connectToServer(String("narrowed"), nullptr, true, true); });
    EXPECT_NE(message.find("Too many levels of symbolic links"), std::string::npos) << message;

    std::filesystem::remove_all(mDirectory);
    // The target is an own directory with mode 0700, so being a link is its only flaw. That it
    // stays empty shows that nothing was created through the link before the refusal.
    std::string elsewhere = mDirectory + "-elsewhere";
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
    ASSERT_EQ(symlink(elsewhere.c_str(), mDirectory.c_str()), 0);
    message = ioMessage([] { NamedServerPipe::create(String("linked"), true, true); });
    EXPECT_EQ(message.rfind("Could not create named pipe \"" + path("linked", "-to-client") + "\": ", 0), 0u) << message;
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
    // Removing the link in TearDown would not touch its target, so the directory behind it is
    // removed here.
    unlink(mDirectory.c_str());
    rmdir(elsewhere.c_str());

    // Only root may give a directory to another owner. The skip comes last, so the checks above
    // also run for ordinary users.
    if (geteuid() != 0)
        GTEST_SKIP() << "a directory of another user needs root";
    ASSERT_EQ(mkdir(mDirectory.c_str(), 0700), 0);
    // The mode is already 0700, so only the owner can be the reason for the refusal.
    ASSERT_EQ(chown(mDirectory.c_str(), 65534, 65534), 0);
    message = ioMessage([] { NamedServerPipe::create(String("foreign"), true, true); });
    EXPECT_EQ(message, "Could not create named pipe \"" + path("foreign", "-to-client") + "\": directory " +
                           mDirectory + " belongs to another user");
}

// ---------------------------------------------------------------------------------------------------

namespace {

// Owns both ends of several pipes. A pipe that could not be made is left out, so a test needing an
// exact number checks the size; a write end of -1 marks one that the test has closed itself.
struct Pipes {
    explicit Pipes(int count) {
        for (int i = 0; i < count; ++i) {
            int fds[2];
            if (pipe(fds) == 0)
                ends.push_back({fds[0], fds[1]});
        }
    }
    ~Pipes() {
        for (auto [r, w] : ends) {
            close(r);
            if (w >= 0)
                close(w);
        }
    }
    std::vector<std::pair<int, int>> ends;
};

} // namespace

// 40 ready descriptors: one wait reports 32, the next the other 8 (the callbacks drain what they got).
TEST(Epoll, WaitReportsAtMost32EventsAtATime) {
    Pipes pipes(40);
    ASSERT_EQ(pipes.ends.size(), 40u);
    Epoll epoll;
    std::vector<int> calls(40, 0);
    for (int i = 0; i < 40; ++i) {
        int fd = pipes.ends[static_cast<size_t>(i)].first;
        // i and fd are copied because they change or end with each pass, while the counters are
        // shared by reference and outlive the waits.
        epoll.addFd(fd, EPOLLIN, [&, i, fd](unsigned int events) {
            EXPECT_EQ(events, static_cast<unsigned int>(EPOLLIN));
            char byte;
            // Without EPOLLET a descriptor is reported for as long as it has data. Reading the
            // single byte takes it off the ready list, so the second wait brings the 8 left over
            // and not the same ones again.
            EXPECT_EQ(read(fd, &byte, 1), 1);
            calls[static_cast<size_t>(i)]++;
        });
        ASSERT_EQ(write(pipes.ends[static_cast<size_t>(i)].second, "x", 1), 1);
    }
    auto total = [&] {
        int sum = 0;
        for (int c : calls)
            sum += c;
        return sum;
    };
    epoll.wait(1000);
    EXPECT_EQ(total(), 32);
    epoll.wait(1000);
    EXPECT_EQ(total(), 40);
    // The sum alone could hide one descriptor called twice and another missed, so each count must
    // be exactly 1.
    for (int c : calls)
        EXPECT_EQ(c, 1);
    // Every byte has been read, so nothing is ready and no callback runs.
    epoll.wait(0);
    EXPECT_EQ(total(), 40);
}

TEST(Epoll, ErrorsAreLinesOnTheErrorStream) {
    Epoll epoll;
    Pipes pipes(1);
    int fd = pipes.ends[0].first;
    int first = 0, second = 0;
    // The two callbacks have separate counters, so the event at the end shows which of them is
    // registered.
    epoll.addFd(fd, EPOLLIN, [&](unsigned int) { first++; });
    ::testing::internal::CaptureStderr();
    epoll.addFd(fd, EPOLLIN, [&](unsigned int) { second++; }); // dropped: fd has a callback
    epoll.addFd(-1, EPOLLIN, [](unsigned int) {});
    epoll.removeFd(-1);
    std::string err = ::testing::internal::GetCapturedStderr();
    // The kernel's answers are EEXIST for a descriptor added twice and EBADF for -1. These calls
    // report by text and do not throw, so the lines must come in call order.
    EXPECT_EQ(err, "addFd epoll_ctl: File exists\n"
                   "addFd epoll_ctl: Bad file descriptor\n"
                   "removeFd epoll_ctl: Bad file descriptor\n");

    ASSERT_EQ(write(pipes.ends[0].second, "x", 1), 1);
    epoll.wait(1000);
    // The refused second registration must leave the first callback in place and not replace it.
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
}

// A callback may remove its own descriptor and another ready one; the removed one's event is skipped.
TEST(Epoll, CallbacksMayRemoveDescriptors) {
    Epoll epoll;
    Pipes pipes(2);
    int a = pipes.ends[0].first, b = pipes.ends[1].first;
    int calls = 0;
    // Both descriptors share this callback, so the result does not depend on which is reported
    // first. It still reads its captures after removing its own registration, so a removal must
    // not destroy the callable that is running.
    auto callback = [&](unsigned int) {
        calls++;
        epoll.removeFd(a);
        epoll.removeFd(b);
    };
    epoll.addFd(a, EPOLLIN, callback);
    epoll.addFd(b, EPOLLIN, callback);
    ASSERT_EQ(write(pipes.ends[0].second, "x", 1), 1);
    // Both are readable before the wait, so both events can arrive in one batch and the second is
    // already fetched when its descriptor is removed.
    ASSERT_EQ(write(pipes.ends[1].second, "x", 1), 1);
    epoll.wait(1000);
    EXPECT_EQ(calls, 1);
    // The bytes are still unread, so a descriptor that had stayed registered would be reported
    // again here.
    epoll.wait(0);
    EXPECT_EQ(calls, 1);
}

// Only EPOLLIN is asked for; the kernel reports EPOLLHUP unasked once the last write end is
// closed.
TEST(Epoll, HangUpComesWithTheMask) {
    Epoll epoll;
    Pipes pipes(1);
    unsigned int seen = 0;
    epoll.addFd(pipes.ends[0].first, EPOLLIN, [&](unsigned int events) { seen = events; });
    close(pipes.ends[0].second);
    // Keeps the destructor from closing the number a second time, when it might already belong to
    // another descriptor.
    pipes.ends[0].second = -1;
    epoll.wait(1000);
    // Tests the single bit, since other event bits may come along with the hang-up.
    EXPECT_TRUE(seen & EPOLLHUP);
}
