// The engine's host-process proxy against the host program of ours: command line, environment, pipes,
// worker commands, death and shutdown.
#include "app/plugin-host/test/HostProcessTestSupport.h"
#include "base/test/HangBound.h"

#include "base/core/NamedPipe.h"
#include "base/core/Process.h"
#include "base/core/TextEncoding.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

using base::core::SmartPtr;
using base::core::String;
using host_process_test::HostProcessTest;
using host_process_test::readProcessList;
using host_process_test::RecordingManager;
using host_process_test::RecordingReplyHandler;

namespace {

// Copies the strings in order into std::string, so that a whole command line can be compared with
// a list of literals and gtest can print both on a mismatch.
std::vector<std::string> texts(std::vector<String> const& strings) {
    std::vector<std::string> out;
    for (String const& s : strings)
        out.push_back(s.getStdString());
    return out;
}

// Restores the switches and an environment variable when a case ends.
struct SwitchesAndVariable {
    // The switches and the variable belong to the whole process and would leak into later tests. A
    // destructor also runs when a failed ASSERT leaves the test early. It sets them to off and
    // unset, not to the values they had before.
    ~SwitchesAndVariable() {
        RemotePluginHostProxy::setShouldDebug(false);
        RemotePluginHostProxy::setShouldTrace(false);
        unsetenv("QUENDA_PLUGIN_HOST_LIBRARY_PATH");
    }
};

} // namespace

TEST(RemotePluginHostProxyCommandLineTest, ArgumentsInOrderWithTheSwitchOnlyWhenOn) {
    SwitchesAndVariable restore;
    struct Case {
        bool debug;
        bool trace;
        char const* last;
    } const cases[] = {
        {false, false, nullptr}, {true, true, "debug-trace"}, {false, true, "trace"}, {true, false, "debug"}};
    for (Case const& c : cases) {
        RemotePluginHostProxy::setShouldDebug(c.debug);
        RemotePluginHostProxy::setShouldTrace(c.trace);
        // Every value is one argument of its own, passed on unquoted and unescaped: the semicolon,
        // the spaces and the quotation marks arrive as they were given. The device type goes as
        // its number.
        std::vector<std::string> expected{"/opt/host", "host", "my group; rm -rf x", "48000", "256",
                                          "77-1",      "2",    "not-dpi-aware",      "3",     "hw:1,0",
                                          "Card \"1\""};
        // With both switches off the list has eleven entries, otherwise twelve. Comparing whole
        // lists also catches an empty argument added at the end.
        if (c.last != nullptr)
            expected.push_back(c.last);
        EXPECT_EQ(expected,
                  texts(RemotePluginHostProxy::buildCommandLine(
                      String("/opt/host"), String("my group; rm -rf x"), 48000, 256, String("77-1"), 2, false,
                      static_cast<engine::IoDevice::IoDeviceType>(3), String("hw:1,0"), String("Card \"1\""))))
            << c.debug << c.trace;
    }
    // The DPI word is at index 7, after program, "host", group, rate, block size, base name and
    // worker count. The group is empty here and must still take its place: were it dropped, index
    // 7 would hold the device type "0".
    EXPECT_EQ("dpi-aware", texts(RemotePluginHostProxy::buildCommandLine(
                               String("x"), String(), 44100, 64, String("1-1"), 1, true,
                               static_cast<engine::IoDevice::IoDeviceType>(0), String(), String()))[7]);
}

TEST(RemotePluginHostProxyCommandLineTest, LibraryPathVariableBecomesTheChildsLibraryPath) {
    SwitchesAndVariable restore;
    unsetenv("QUENDA_PLUGIN_HOST_LIBRARY_PATH");
    EXPECT_EQ(nullptr, RemotePluginHostProxy::buildEnvironment()) << "unset: the engine's environment unchanged";

    // Set but empty is a different case from unset: an environment is built, and the child's
    // library path is present and empty.
    setenv("QUENDA_PLUGIN_HOST_LIBRARY_PATH", "", 1);
    auto environment = RemotePluginHostProxy::buildEnvironment();
    ASSERT_NE(nullptr, environment);
    bool found = false;
    EXPECT_EQ("", environment->getEnvVar(String("LD_LIBRARY_PATH"), &found).getStdString());
    // The text alone can't tell an empty variable from a missing one; the flag does.
    EXPECT_TRUE(found);
    // The variable is turned into LD_LIBRARY_PATH and is not itself handed down to the child.
    environment->getEnvVar(String("QUENDA_PLUGIN_HOST_LIBRARY_PATH"), &found);
    EXPECT_FALSE(found);
    environment->getEnvVar(String("PATH"), &found);
    EXPECT_TRUE(found) << "the rest of the environment goes with it";
}

// The worker commands as the host reads them, byte for byte, against a client end of our own.
TEST(PluginAudioThreadProxyTest, CommandsAreNineOrFifteenBytesAndOnlyProcessIsAnswered) {
    String const name(base::core::StringBuilder("quenda/engine/plugin-test") + base::core::getProcessId() + "/worker0");
    SmartPtr<base::core::NamedServerPipe> server = base::core::NamedServerPipe::create(name, true, true);
    std::vector<uint8_t> received;
    std::thread host([&] {
        SmartPtr<base::core::NamedPipe> client =
            base::core::NamedPipe::connectToServer(name, base::core::TextEncoding::getUTF8(), true, true);
        uint8_t byte = 0;
        // The client reads all 33 bytes of the start, stop and process commands before it writes
        // anything. If starting or stopping waited for an answer, the test would hang here.
        for (int i = 0; i < 9 + 9 + 15; ++i) {
            client->getInputStream()->readReqBytes(&byte, 1);
            received.push_back(byte);
        }
        // A negative number shows that the answer reaches the caller as a signed 32-bit value,
        // apart from the true that reports the exchange itself as successful.
        client->getOutputStream()->writeInt32(-42);
        client->getOutputStream()->flush();
        client->getInputStream()->readReqBytes(&byte, 1);
        received.push_back(byte);
    });
    SmartPtr<base::core::NamedPipe> connection = server->waitForClientToConnect(base::core::TextEncoding::getUTF8());
    SmartPtr<PluginAudioThreadProxy> worker(new PluginAudioThreadProxy(server.get(), 0, connection.get()));
    EXPECT_TRUE(worker->startProcessing(1, 7));
    EXPECT_TRUE(worker->stopProcessing(2, 0x01020304));
    int32_t result = 0;
    EXPECT_TRUE(worker->processAudio(1, 7, 256, true, false, result));
    EXPECT_EQ(-42, result);
    worker->shutdown();
    // A repeated shutdown must do no harm, even if the client thread, which reads just one byte
    // after its answer, has already ended.
    worker->shutdown();
    // `received` is filled by the client thread without a lock, so it may be read only after the
    // join.
    host.join();
    // Numbers go low byte first: 0x01020304 arrives as 4, 3, 2, 1 and 256 as 0, 1, 0, 0. A command
    // byte and two numbers make nine bytes; process adds the sample count and one byte for each of
    // its two flags, which makes fifteen.
    std::vector<uint8_t> const expected{0, 1, 0, 0, 0, 7, 0, 0, 0,                   // start
                                        1, 2, 0, 0, 0, 4, 3, 2, 1,                   // stop
                                        2, 1, 0, 0, 0, 7, 0, 0, 0, 0, 1, 0, 0, 1, 0, // process
                                        3};                                          // end
    EXPECT_EQ(expected, received);
}

// A killed host process has no exit code: its line names the signal, so that it does not read as a
// clean exit.
TEST(RemotePluginHostProxyExitTest, TheEndOfAHostNamesItsExitCodeOrTheSignalThatKilledIt) {
    struct Case {
        int status;
        char const* line;
    };
    // These are raw wait statuses: the signal is in the low seven bits, 0x80 marks a core dump and
    // the exit code is in the next byte. So 3 << 8 is exit code 3, and SIGSEGV | 0x80 is still
    // signal 11. In -1 the low seven bits are all set, which is not a death by signal, so it is
    // described by its code byte, 255.
    Case const cases[] = {{0, "Plugin host process exited with code: 0"},
                          {3 << 8, "Plugin host process exited with code: 3"},
                          {SIGKILL, "Plugin host process was killed by signal SIGKILL (9)"},
                          {SIGSEGV | 0x80, "Plugin host process was killed by signal SIGSEGV (11)"},
                          {SIGABRT, "Plugin host process was killed by signal SIGABRT (6)"},
                          {-1, "Plugin host process exited with code: 255"}};
    for (Case const& c : cases)
        EXPECT_EQ(c.line, RemotePluginHostProxy::describeExit(c.status).getStdString()) << c.status;
}

TEST_F(HostProcessTest, HostGetsItsCommandLineAndPipeBasesCountUp) {
    SwitchesAndVariable restore;
    // The variable and the trace switch have to be set before the hosts are started, since a
    // running process keeps the arguments and environment it was launched with.
    setenv("QUENDA_PLUGIN_HOST_LIBRARY_PATH", "", 1);
    RemotePluginHostProxy::setShouldTrace(true);
    // Declared before the proxies that report to it, so that it is destroyed after them.
    RecordingManager manager;
    SmartPtr<RemotePluginHostProxy> first = start(&manager, "group one");
    SmartPtr<RemotePluginHostProxy> second = start(&manager, "other");

    std::string const pid = std::to_string(base::core::getProcessId());
    std::string const firstBase = first->getBaseName().getStdString();
    // The parsing below relies on this prefix, so a mismatch ends the test here.
    ASSERT_EQ(0u, firstBase.rfind(pid + "-", 0));
    // With process id 77 and base "77-1", the text after the dash is "1", so the second host's
    // base must be "77-2".
    int const counter = std::stoi(firstBase.substr(pid.size() + 1));
    EXPECT_EQ(pid + "-" + std::to_string(counter + 1), second->getBaseName().getStdString());

    std::vector<std::string> const expected{host_process_test::PROGRAM,
                                            "host",
                                            "group one",
                                            "48000",
                                            "256",
                                            firstBase,
                                            "2",
                                            "dpi-aware",
                                            "0",
                                            "Dummy",
                                            "Dummy",
                                            "trace"};
    // Read while the host is alive: a process that has ended no longer shows its arguments.
    EXPECT_EQ(expected, readProcessList(first->getProcessId(), "cmdline"));
    std::vector<std::string> const environment = readProcessList(first->getProcessId(), "environ");
    // The whole entry is matched, so the variable must be there with nothing after the equals
    // sign.
    EXPECT_NE(environment.end(), std::find(environment.begin(), environment.end(), "LD_LIBRARY_PATH="));
    for (std::string const& entry : environment)
        EXPECT_NE(0u, entry.rfind("QUENDA_PLUGIN_HOST_LIBRARY_PATH=", 0)) << entry;

    for (auto const& proxy : {first, second}) {
        kill(proxy.get());
        proxy->shutdown();
        EXPECT_TRUE(proxy->isDead());
    }
}

TEST_F(HostProcessTest, HostThatExitsBeforeConnectingFailsTheStart) {
    RecordingManager manager;
    // A program that exits at once: the wait for "main" watches it and gives up.
    EXPECT_THROW(RemotePluginHostProxy::create(&manager, String("/bin/true"), String("g"), 48000, 256, false,
                                               static_cast<engine::IoDevice::IoDeviceType>(0), String("Dummy"),
                                               String("Dummy")),
                 base::core::IOException);
    // A failed start is told to the caller by the exception alone; the manager hears of no death.
    EXPECT_EQ(0u, manager.count());
}

// A host that ends between its opens of a pipe's two ends (here "main", played by the test for a stand-in
// host that only sleeps): the engine's server, which has the first end open, waits in its open of the
// second, and the wait that finds the end of the host lets that open return without the first end's path,
// which the server unlinked. The start fails with the cause.
TEST_F(HostProcessTest, AHostThatEndsHalfwayThroughOpeningAPipeFailsTheStart) {
    std::string const directory =
        (std::filesystem::temp_directory_path() / ("quenda-half-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(directory);
    std::string const seen = directory + "/seen";
    std::string const program = directory + "/host";
    {
        // The pipes' base name (the fifth argument) and the process id, which exec keeps.
        std::ofstream out(program);
        // After the program come "host", the group, the rate, the block size and the base name,
        // which makes the base $5. The line is written to a side file and then renamed, so that
        // once `seen` exists it is complete.
        out << "#!/bin/sh\necho \"$5 $$\" > '" << seen << ".part'\nmv '" << seen << ".part' '" << seen
            << "'\nexec sleep 600\n";
    }
    // The scope above has closed the stream by now; a file still open for writing can be refused
    // execution.
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    RecordingManager manager;
    std::atomic<bool> returned{false};
    std::string failure;
    // create() does not return until the host has connected or failed, so it runs on a thread of
    // its own while the test plays the host. The exception has to be caught in there, because one
    // that leaves a thread function ends the whole program.
    std::thread starting([&] {
        try {
            RemotePluginHostProxy::create(&manager, String(program.c_str()), String("g"), 48000, 256, false,
                                          static_cast<engine::IoDevice::IoDeviceType>(0), String("Dummy"),
                                          String("Dummy"));
        } catch (base::core::IOException const& e) {
            failure = e.getMessage().getStdString();
        }
        returned = true;
    });
    ASSERT_TRUE(testsupport::eventually([&] { return std::filesystem::exists(seen); })) << "the host did not start";
    std::string base;
    pid_t pid = 0;
    // Extraction splits at the blank: first the base name, then the process id of the sleeping
    // host.
    std::ifstream(seen) >> base >> pid;
    String const main(base::core::StringBuilder(RemotePluginHostProxy::getPipePrefix()) + base.c_str() + "/main");
    std::string const toHost = base::core::NamedPipe::getServerToClientPath(main).getStdString();
    std::string const fromHost = base::core::NamedPipe::getClientToServerPath(main).getStdString();
    // The host's first open; the server then has that end and waits for the other.
    int const first = ::open(toHost.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // O_NONBLOCK lets the read end of a FIFO open without a writer. Success also shows that the
    // path existed, so its absence below means that the server has removed it.
    EXPECT_GE(first, 0);
    // The path disappears once the server has its first end open. Killing the host before that
    // would test a different wait.
    EXPECT_TRUE(testsupport::eventually([&] { return !std::filesystem::exists(toHost); }))
        << "the server did not open the first end";
    ::kill(pid, SIGKILL);
    EXPECT_TRUE(testsupport::eventually([&] { return returned.load(); })) << "the start did not return";
    // Without this a start that is still stuck would make the join below hang instead of letting
    // the test report its failure.
    if (!returned) {
        // Lets the server's open return, so that the test can end.
        int const second = ::open(fromHost.c_str(), O_WRONLY | O_CLOEXEC);
        if (second >= 0)
            ::close(second);
    }
    starting.join();
    // The read end is kept open until the start has returned, so that the end of the host process
    // is the only change the server can notice.
    if (first >= 0)
        ::close(first);
    // `failure` is a plain string written by the other thread; the join above makes it ready to
    // read.
    EXPECT_EQ(failure, "Plugin host process exited before it connected to pipe " + main.getStdString());
    EXPECT_EQ(0u, manager.count());
    std::filesystem::remove_all(directory);
}

// SIGKILL while a preset load is pending, with the object-manager thread writing at the same moment.
TEST_F(HostProcessTest, DeathReachesThePendingReplyOnceAndTheManagerOnce) {
    RecordingManager manager;
    SmartPtr<RemotePluginHostProxy> proxy = start(&manager);
    SmartPtr<RecordingReplyHandler> handler(new RecordingReplyHandler);
    // No instance 5 on the host: the request stays pending until the host goes.
    proxy->loadPreset(5, String("/tmp/none.fxp"), handler.get());
    // Makes sure that the request is registered as pending before the kill; otherwise there would
    // be nothing for the death to reach.
    ASSERT_EQ(1u, proxy->getAsyncReplyTables().getPendingCount());

    std::atomic<bool> stop{false};
    // With requests being written all the time, either a failed write or the reader of the replies
    // may find the death first, or both at once. The counts below must be one whichever it is.
    std::thread writer([&] {
        while (!stop)
            proxy->setCurrentProgram(5, 1);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    kill(proxy.get());
    // The result is not asserted here: leaving the test before the writer is joined would destroy
    // a running std::thread, which ends the program. The check follows the join.
    testsupport::eventually([&] { return proxy->isDead(); });
    stop = true;
    writer.join();
    ASSERT_TRUE(proxy->isDead());

    std::vector<std::string> const errors = handler->getErrors();
    ASSERT_EQ(1u, errors.size());
    // rfind with position 0 asks whether the text starts with the prefix. What follows it depends
    // on which thread found the death.
    EXPECT_EQ(0u, errors[0].rfind("Plugin host died: ", 0)) << errors[0];
    EXPECT_EQ(0, handler->replies.load());
    EXPECT_EQ(1u, manager.count());
    EXPECT_EQ(proxy.get(), manager.deaths[0].proxy);

    // After death a synchronous request sends nothing and answers null; a new asynchronous one hears
    // of the death at once.
    SmartPtr<PluginHostRequest> ping(new PingRequest);
    EXPECT_EQ(nullptr, proxy->sendRequest(ping.get(), nullptr).get());
    SmartPtr<RecordingReplyHandler> late(new RecordingReplyHandler);
    proxy->loadPreset(5, String("/tmp/none.fxp"), late.get());
    // There is no wait before this check: the error is delivered before loadPreset() returns.
    ASSERT_EQ(1u, late->getErrors().size());
    EXPECT_EQ("Plugin host died: Error sending request to plug-in host: Communication lost with plugin host process",
              late->getErrors()[0]);
    // Requests made after the death neither report it a second time nor stay behind in the table
    // of pending replies.
    EXPECT_EQ(1u, manager.count());
    EXPECT_EQ(0u, proxy->getAsyncReplyTables().getPendingCount());
    // Capture starts just before shutdown(), which is when the line about the host's end is
    // printed.
    testing::internal::CaptureStdout();
    proxy->shutdown();
    std::string const out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("Plugin host process was killed by signal SIGKILL (9)\n")) << out;
    EXPECT_EQ(std::string::npos, out.find("exited with code")) << out;
}

TEST_F(HostProcessTest, CancelledReplyGoesNowhere) {
    RecordingManager manager;
    SmartPtr<RemotePluginHostProxy> proxy = start(&manager);
    SmartPtr<RecordingReplyHandler> handler(new RecordingReplyHandler);
    proxy->loadPreset(3, String("/tmp/none.fxp"), handler.get());
    // The cancel goes by the same number as the request, 3, and the handler is told before the
    // call returns. It has to come before the kill, which would otherwise report the death to the
    // handler.
    proxy->cancelAsyncReplies(3);
    EXPECT_EQ(1, handler->canceled.load());
    kill(proxy.get());
    proxy->shutdown();
    EXPECT_TRUE(handler->getErrors().empty()) << "a cancelled request has no handler left to tell";
}

TEST_F(HostProcessTest, OrderlyShutdownEndsTheHost) {
    if (!hostAnswersRequests())
        GTEST_SKIP() << "the host program of this build does not run requests";
    RecordingManager manager;
    SmartPtr<RemotePluginHostProxy> proxy = start(&manager);
    // A full round trip first, so that the shutdown meets a host that is already answering
    // requests.
    proxy->ping();
    int const pid = proxy->getProcessId();
    testing::internal::CaptureStdout();
    proxy->shutdown();
    std::string const out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("Plugin host process exited with code: 0\n")) << out;
    EXPECT_TRUE(proxy->isDead());
    EXPECT_EQ(0u, manager.count()) << "a shutdown is no death";
    // Signal 0 only asks whether the process exists. An exited process that nobody has waited for
    // still counts as existing, so a failure here means that it was collected as well.
    EXPECT_NE(0, ::kill(pid, 0)) << "the host has exited and been collected";
}

// Worker pipes grow with the live instances up to the worker count; two audio threads use two pipes.
TEST_F(HostProcessTest, WorkersFollowTheLiveInstancesAndServeTwoAudioThreads) {
    if (!hostAnswersRequests())
        GTEST_SKIP() << "the host program of this build does not run requests";
    RecordingManager manager;
    SmartPtr<RemotePluginHostProxy> proxy = start(&manager);
    String const plugin(QUENDA_TEST_PLUGIN_DIR "vst2_effect.so");
    std::vector<int32_t> ids;
    std::vector<SmartPtr<RecordingReplyHandler>> handlers;
    for (int i = 0; i < 3; ++i) {
        handlers.emplace_back(new RecordingReplyHandler);
        ids.push_back(proxy->createPluginInstance(PluginApiType::Vst2, plugin, String(), String(),
                                                  handlers.back().get(), nullptr));
        // The three creates give 1, 2 and 2 pipes: one for each live instance until the limit of
        // two is reached.
        EXPECT_EQ(std::min(i + 1, 2), proxy->getCreatedAudioThreadCount());
    }
    // This leaves two live instances, and the create that follows makes three again. The count
    // stays at 2 because existing pipes are kept and the limit is already reached.
    proxy->destroyPluginInstance(ids[2]);
    ids.pop_back();
    handlers.emplace_back(new RecordingReplyHandler);
    ids.push_back(
        proxy->createPluginInstance(PluginApiType::Vst2, plugin, String(), String(), handlers.back().get(), nullptr));
    EXPECT_EQ(2, proxy->getCreatedAudioThreadCount()) << "a create after a destroy makes no pipe";
    proxy->ping();

    // Both indices are taken before either is given back, as two audio threads working at the same
    // time would do, so they must differ. Each one taken is returned through
    // finishedProcessingAudio().
    int const first = proxy->getNextFreeRemoteAudioThreadIndex();
    int const second = proxy->getNextFreeRemoteAudioThreadIndex();
    EXPECT_NE(first, second);
    proxy->finishedProcessingAudio(first);
    proxy->finishedProcessingAudio(second);
    proxy->shutdown();
    EXPECT_EQ(0u, manager.count());
}
