// The plug-in host program as the engine and the application see it: started as a child process, its
// command line, exit statuses and output lines, and (the test playing the engine over raw pipes and the
// shared audio memory) its framing of replies and batches, its shutdown and death, and its worker pipes.
// Mostly the i386 build plugin-host32 with our i386 test modules; the command line of both builds.
#include "app/plugin-host/PluginHostEntry.h"
#include "app/plugin-host/RemotePluginHostProxyHandler.h"
#include "app/plugin-host/test/HostProcessTestSupport.h"
#include "base/core/Exception.h"
#include "base/core/NamedPipe.h"
#include "base/core/Process.h"
#include "base/core/TextEncoding.h"
#include "base/test/HangBound.h"
#include "base/test/ProcessState.h"
#include "src/main/cpp/plugin/PluginAudioThreadContextManager.h"
#include "src/main/cpp/plugin/PluginHostReplies.h"
#include "src/main/cpp/plugin/PluginHostRequests.h"
#include "src/main/cpp/plugin/PluginHostWatch.h"
#include "src/main/cpp/plugin/PluginNotifications.h"
#include "src/main/cpp/test/plugins/Vst2HoldControlFile.h"
#include "src/main/cpp/test/plugins/vst3/Vst3HoldControl.h"
#include "src/main/cpp/vst2/Vst2Interface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using base::core::NamedPipe;
using base::core::NamedServerPipe;
using base::core::SmartPtr;
using base::core::String;
using plugin_host_program::RemotePluginHostProxyHandler;

namespace {

std::string const HOST32 = QUENDA_PLUGIN_HOST32_PROGRAM;
std::string const HOST64 = QUENDA_PLUGIN_HOST_PROGRAM;
// plugin-host64 as the tests build it too, with the watch's long bound shortened to this.
std::string const HOST64_TEST = QUENDA_PLUGIN_HOST_TEST_PROGRAM;
constexpr int TEST_USER_CALL_TIMEOUT_SECONDS = QUENDA_TEST_USER_CALL_TIMEOUT_MILLISECONDS / 1000;
std::string const PLUGINS32 = QUENDA_TEST_PLUGIN32_DIR;
std::string const RECORDER32 = PLUGINS32 + "vst2_recorder_parameters.so";
std::string const RECORDER64 = std::string(QUENDA_TEST_PLUGIN_DIR) + "vst2_recorder_parameters.so";
std::string const HOLD64 = std::string(QUENDA_TEST_PLUGIN_DIR) + "vst2_hold.so";
std::string const HOLD32 = PLUGINS32 + "vst2_hold.so";
// Our logging VST 3 module and its class with a separate controller.
std::string const LOGGING64 = std::string(QUENDA_TEST_PLUGIN_DIR) + "LoggingTest.vst3";
char const* const LOGGING_SEPARATE_CLASS = "5E9A0001111122223333444455556666";

std::string const USAGE = "\n"
                          "Usage:\n"
                          "  plugin-host <action> <vstpath>\n"
                          "\n"
                          "  <action>  is one of test|test-local|host|metadata|appd-list|appd-scan\n"
                          "  <vstpath> is either ...\n"
                          "  ... the path to a VST directory for the action debug and list.\n"
                          "  ... the path to a VST file for the actions info and host.\n"
                          "\n"
                          "Examples:\n"
                          "  plugin-host debug /path/to/vstdir\n"
                          "  plugin-host list /path/to/vstdir\n"
                          "  plugin-host metadata port service-id id\n"
                          "  plugin-host host sample-rate block-size num-worker-threads inputpipe outputpipe\n"
                          "\n";

std::string readFile(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The program as a child, its standard output and error in files of a directory of its own, which is
// also its working directory (its standard error on `error` instead, when that is a descriptor).
class Child {
public:
    explicit Child(std::vector<std::string> arguments, std::vector<std::string> environmentChanges = {}, int error = -1)
        : mArguments(std::move(arguments)), mEnvironmentChanges(std::move(environmentChanges)), mError(error) {
        char pattern[] = "/tmp/quenda-host-program-XXXXXX";
        mDirectory = ::mkdtemp(pattern);
    }
    ~Child() {
        if (mPid > 0 && !mReaped) {
            ::kill(mPid, SIGKILL);
            ::waitpid(mPid, nullptr, 0);
        }
        std::error_code ignored;
        std::filesystem::remove_all(mDirectory, ignored);
    }

    void start() {
        std::vector<char*> argv;
        for (std::string& argument : mArguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        std::string const outPath = mDirectory + "/out";
        std::string const errPath = mDirectory + "/err";
        mPid = ::fork();
        if (mPid == 0) {
            for (std::string const& change : mEnvironmentChanges) {
                auto const equals = change.find('=');
                if (equals == std::string::npos)
                    ::unsetenv(change.c_str());
                else
                    ::setenv(change.substr(0, equals).c_str(), change.substr(equals + 1).c_str(), 1);
            }
            if (::chdir(mDirectory.c_str()) != 0)
                ::_exit(120);
            int const out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int const err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(out, 1);
            ::dup2(mError >= 0 ? mError : err, 2);
            ::execv(argv[0], argv.data());
            ::_exit(121);
        }
    }

    // The exit status; -1 when the child had to be killed after `seconds`, 1000 + signal when a signal
    // ended it.
    int wait(double seconds = testsupport::HANG_SECONDS) {
        auto const deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (running()) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(mPid, SIGKILL);
                ::waitpid(mPid, nullptr, 0);
                mReaped = true;
                mStatus = -1;
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return mStatus;
    }
    // False once the child has ended (its status is kept for wait).
    bool running() {
        if (mReaped)
            return false;
        int status = 0;
        if (::waitpid(mPid, &status, WNOHANG) == 0)
            return true;
        mReaped = true;
        mStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
        return false;
    }

    int run(double seconds = testsupport::HANG_SECONDS) {
        start();
        return wait(seconds);
    }

    std::string out() const { return readFile(mDirectory + "/out"); }
    std::string err() const { return readFile(mDirectory + "/err"); }
    std::string const& directory() const noexcept { return mDirectory; }
    pid_t pid() const noexcept { return mPid; }

    // Each of the child's threads, by its kernel name and its folder under /proc, until `visit` says false.
    template <typename Visit>
    void forEachThread(Visit const& visit) const {
        std::error_code ignored;
        for (auto const& task :
             std::filesystem::directory_iterator("/proc/" + std::to_string(mPid) + "/task", ignored)) {
            std::string name = readFile(task.path().string() + "/comm");
            if (!name.empty() && name.back() == '\n')
                name.pop_back();
            if (!visit(name, task.path().string()))
                return;
        }
    }
    // The kernel names of the child's threads.
    std::vector<std::string> threadNames() const {
        std::vector<std::string> names;
        forEachThread([&names](std::string const& name, std::string const&) {
            names.push_back(name);
            return true;
        });
        return names;
    }
    // The state letter of the child's thread of that kernel name ('R' running or runnable, 'S' sleeping
    // ...); 0 when there is none.
    char threadState(std::string const& wanted) const {
        char state = 0;
        forEachThread([&](std::string const& name, std::string const& folder) {
            if (name != wanted)
                return true;
            state = testsupport::statState(folder + "/stat");
            return false;
        });
        return state;
    }

    // Waits until the standard output holds `text`.
    bool waitForOutput(std::string const& text, double seconds = testsupport::HANG_SECONDS) const {
        auto const deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (out().find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

private:
    std::vector<std::string> mArguments;
    std::vector<std::string> mEnvironmentChanges;
    int mError;
    std::string mDirectory;
    pid_t mPid = -1;
    bool mReaped = false;
    int mStatus = -1;
};

int countOf(std::string const& text, std::string const& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// ---- the command line ---------------------------------------------------------------------------------

struct CommandLineCase {
    char const* what;
    std::vector<std::string> arguments;
    std::string out;
    std::string err;
    int status;
};

TEST(PluginHostProgramCommandLineTest, ArgumentErrorsPrintTheirTextAndEndWith255) {
    std::string const missing = "/nonexistent/quenda-host-program-path";
    std::string const notFound = "Error: file does not exists.\n" + USAGE;
    std::vector<std::string> const host12 = {"host",          "g", "48000", "256",   "1-1",   "1",
                                             "not-dpi-aware", "0", "Dummy", "Dummy", "trace", "extra"};
    std::vector<std::string> const host9 = {"host", "g", "48000", "256", "1-1", "1", "not-dpi-aware", "0", "Dummy"};
    CommandLineCase const cases[] = {
        {"no action", {}, USAGE, "", 255},
        {"the action alone", {"host"}, USAGE, "", 255},
        {"host with argc 13", host12, "", "Expecting 10 arguments to the host action\n", 255},
        {"host with argc 10", host9, "", "Expecting 10 arguments to the host action\n", 255},
        {"metadata with argc 4",
         {"metadata", "1", "2"},
         "",
         "PluginHost: Expecting 3 arguments to the metadata action but got 4\n",
         255},
        {"metadata with argc 6",
         {"metadata", "1", "2", "3", "4"},
         "",
         "PluginHost: Expecting 3 arguments to the metadata action but got 6\n",
         255},
        {"test, missing path", {"test", missing}, notFound, "", 255},
        {"test-local, missing path", {"test-local", missing}, notFound, "", 255},
        {"check-dpi-aware, missing path", {"check-dpi-aware", "Dummy", missing}, notFound, "", 255},
        {"appd-list, missing path", {"appd-list", missing}, notFound, "", 255},
        {"appd-scan, missing path", {"appd-scan", "x", missing}, notFound, "", 255},
        {"unknown action, missing path", {"frobnicate", missing}, notFound, "", 255},
        {"unknown action, existing path", {"frobnicate", "/tmp"}, USAGE, "", 255},
    };
    for (std::string const& program : {HOST32, HOST64}) {
        for (CommandLineCase const& c : cases) {
            std::vector<std::string> arguments = {program};
            arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
            // No display: an argument error must come before any X connection.
            Child child(arguments, {"DISPLAY"});
            EXPECT_EQ(c.status, child.run()) << program << ": " << c.what;
            EXPECT_EQ(c.out, child.out()) << program << ": " << c.what;
            EXPECT_EQ(c.err, child.err()) << program << ": " << c.what;
        }
    }
}

TEST(PluginHostProgramCommandLineTest, TheHost32ProgramIsAnI386Executable) {
    std::string const command = "readelf -h '" + HOST32 + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(nullptr, pipe);
    std::string header;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        header += buffer;
    ASSERT_EQ(0, ::pclose(pipe));
    EXPECT_NE(std::string::npos, header.find("ELF32")) << header;
    EXPECT_NE(std::string::npos, header.find("Intel 80386")) << header;
}

TEST(PluginHostProgramCommandLineTest, ProcessNamesAreCutAtTheKernelsFifteenBytes) {
    EXPECT_EQ("QuendaPluginHost64-g7", plugin_host_program::getHostProcessName(String("g7"), false).getStdString());
    EXPECT_EQ("QuendaPluginHost64-g7-dpi-aware",
              plugin_host_program::getHostProcessName(String("g7"), true).getStdString());
}

// ---- the engine's part, over raw pipes ----------------------------------------------------------------

struct UserCall;

// The pipes and the child of the fixture's host (its last startHost).
struct HostPipes {
    std::string mBase;
    SmartPtr<NamedServerPipe> mMainServer;
    SmartPtr<NamedServerPipe> mAsyncServer;
    SmartPtr<NamedPipe> mMain;
    SmartPtr<NamedPipe> mAsync;
    std::vector<SmartPtr<NamedServerPipe>> mWorkers;
    std::vector<SmartPtr<NamedPipe>> mWorkerPipes;
    std::unique_ptr<Child> mChild;
    SmartPtr<NamedPipe> mWorker;
    int mBatches = 0;
    std::vector<uint8_t> mNotified;
};

class PluginHostProgramTest : public plugin_host_test::XServerTest, protected HostPipes {
protected:
    void SetUp() override {
        if (!serverStarted)
            GTEST_SKIP() << "no X server for the host program";
        mName = std::make_unique<plugin_host_test::PrivateAudioMemoryName>("program");
    }
    void TearDown() override {
        closeHost();
        if (mName) {
            std::error_code ignored;
            std::filesystem::remove(NamedPipe::getPipeDirectory().getStdString(), ignored);
        }
        mName.reset();
    }

    // The pipes, the child and the audio memory of the last startHost.
    void closeHost() {
        mWorker = nullptr;
        mWorkerPipes.clear();
        mWorkers.clear();
        mMain = nullptr;
        mAsync = nullptr;
        mMainServer = nullptr;
        mAsyncServer = nullptr;
        mChild.reset();
        mBatches = 0;
        mNotified.clear();
        PluginAudioThreadContextManager::shutdown();
    }

    // Creates the audio memory and the pipes as the engine does and starts the program on them; returns
    // once it has opened "main" and "async-replies" (false when it did not within 20 s).
    bool startHost(int workers, std::string const& trace = "", std::string const& program = HOST32,
                   std::string const& group = "g") {
        PluginAudioThreadContextManager::init(workers, true);
        mBase = "t" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
        mMainServer = NamedServerPipe::create(pipeName("main"), true, true);
        mAsyncServer = NamedServerPipe::create(pipeName("async-replies"), true, false);
        std::vector<std::string> arguments = {
            program,         "host", group,   "48000", "256", mBase, std::to_string(workers),
            "not-dpi-aware", "0",    "Dummy", "Dummy"};
        if (!trace.empty())
            arguments.push_back(trace);
        mChild = std::make_unique<Child>(arguments, std::vector<std::string>{}, mChildError);
        mChild->start();
        mMain = connect(mMainServer.get(), "main", true);
        mAsync = connect(mAsyncServer.get(), "async-replies", false);
        return mMain && mAsync;
    }

    String pipeName(std::string const& leaf) const {
        return RemotePluginHostProxyHandler::getPipeName(String(mBase.c_str()), String(leaf.c_str()));
    }

    // The server's open, given up (with the child killed) only when the child hangs.
    SmartPtr<NamedPipe> connect(NamedServerPipe* server, std::string const& leaf, bool both) {
        std::atomic<bool> done{false};
        std::thread watchdog([&] {
            auto const deadline = testsupport::hangDeadline();
            while (!done && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (!done) {
                ::kill(mChild->pid(), SIGKILL);
                // Opens the other ends so that the server's open returns.
                NamedPipe::connectToServer(pipeName(leaf), base::core::TextEncoding::getUTF8(), both, true);
            }
        });
        SmartPtr<NamedPipe> connection = server->waitForClientToConnect(base::core::TextEncoding::getUTF8());
        bool const inTime = !done.exchange(true) && ::kill(mChild->pid(), 0) == 0;
        watchdog.join();
        return inTime ? connection : SmartPtr<NamedPipe>();
    }

    // Creates the FIFOs of worker k before the instance whose creation starts its thread.
    void prepareWorker(int k) {
        mWorkers.push_back(NamedServerPipe::create(pipeName("worker" + std::to_string(k)), true, true));
    }
    SmartPtr<NamedPipe> connectWorker(int k) {
        SmartPtr<NamedPipe> pipe = connect(mWorkers[static_cast<size_t>(k)].get(), "worker" + std::to_string(k), true);
        mWorkerPipes.push_back(pipe);
        return pipe;
    }
    // The create of an instance that starts worker k: as the engine does, the worker's pipe is opened before
    // the create's answer is read (the host answers once its worker has opened the pipe). Returns the answer's
    // status byte, 0 without the pipe.
    int createWithWorker(int k, SmartPtr<NamedPipe>& worker, CreatePluginInstanceRequest* request) {
        send(request);
        worker = connectWorker(k);
        if (!worker)
            return 0;
        return readAnswer(request);
    }

    void send(PluginHostRequest* request) { writePluginHostRequest(mMain->getOutputStream(), request); }
    void sendByte(uint8_t byte) {
        mMain->getOutputStream()->writeByte(byte);
        mMain->getOutputStream()->flush();
    }

    // Creates an instance of our i386 recorder and reads its reply (batches before it are skipped);
    // returns the reply's status byte.
    int createRecorder(int32_t instanceId, int32_t requestId) { return create(instanceId, requestId, RECORDER32); }
    int create(int32_t instanceId, int32_t requestId, std::string const& plugin) {
        SmartPtr<CreatePluginInstanceRequest> request = createRequest(instanceId, requestId, plugin);
        send(request.get());
        return readAnswer(request.get());
    }
    static SmartPtr<CreatePluginInstanceRequest> createRequest(int32_t instanceId, int32_t requestId,
                                                               std::string const& plugin,
                                                               PluginApiType api = PluginApiType::Vst2,
                                                               char const* pluginId = "") {
        SmartPtr<CreatePluginInstanceRequest> request(new CreatePluginInstanceRequest(
            instanceId, api, String(plugin.c_str()), String(pluginId), String(""), nullptr));
        request->setRequestId(requestId);
        return request;
    }

    // Reads the asynchronous pipe up to the next answer, which must be the one to `request`; returns its
    // status byte. The notifications of the batches before it are noted in mNotified.
    int readAnswer(PluginHostRequest* request) {
        base::core::InputStream* in = mAsync->getInputStream();
        for (;;) {
            int32_t const id = in->readInt32();
            if (id == 0) {
                readBatch();
                continue;
            }
            EXPECT_EQ(request->getRequestId(), id);
            uint8_t const status = in->readByte();
            if (status == 1)
                SmartPtr<PluginHostReply>(request->readReply(in));
            else
                mLastError = in->readBinaryString().getStdString();
            return status;
        }
    }
    // After the batch's leading zero word.
    void readBatch() {
        SmartPtr<PluginNotifications> batch(new PluginNotifications(mAsync->getInputStream()));
        ++mBatches;
        for (SmartPtr<PluginHostNotification> const& notification : batch->getNotifications())
            mNotified.push_back(notification->getNotificationType());
    }

    void shutdownHost() {
        SmartPtr<ShutdownRequest> shutdown(new ShutdownRequest);
        send(shutdown.get());
    }
    // After the workers' end command and the shutdown: up to the host's end the asynchronous pipe carries
    // batches alone, so that no request had a second answer.
    void expectOnlyBatchesUpToTheEnd() {
        try {
            for (;;) {
                ASSERT_EQ(0, mAsync->getInputStream()->readInt32()) << "an answer after the request's one";
                readBatch();
            }
        } catch (base::core::IOException const&) {
            // The host closed it.
        }
    }

    // Polls until the condition holds; false when it still does not once the host has ended or at the hang
    // bound.
    template <typename Condition>
    bool waitUntil(Condition const& condition) {
        auto const deadline = testsupport::hangDeadline();
        while (!condition()) {
            if (!mChild->running() || std::chrono::steady_clock::now() > deadline)
                return condition();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    // ---- a worker pipe to instance 1 in engine thread 0's slot (mWorker)
    // The host (x86-64 unless told) with one worker and the plug-in as instance 1, our holding one unless told.
    void loadWithWorker(std::string const& plugin = HOLD64, PluginApiType api = PluginApiType::Vst2,
                        char const* pluginId = "", std::string const& program = HOST64) {
        ASSERT_TRUE(startHost(1, "", program));
        prepareWorker(0);
        ASSERT_EQ(1, createWithWorker(0, mWorker, createRequest(1, 11, plugin, api, pluginId).get()));
    }
    // Start (0) or stop (1), no answer.
    void workerCommand(uint8_t byte, int32_t instance) {
        host_process_test::sendCommand(mWorker->getOutputStream(), byte, 0, instance);
    }
    void sendProcess(int32_t instance) {
        host_process_test::sendProcessCommand(mWorker->getOutputStream(), 0, instance, 64, false);
    }
    int32_t readResult() { return mWorker->getInputStream()->readInt32(); }
    int32_t process(int32_t instance) {
        sendProcess(instance);
        return readResult();
    }
    void endWorker() {
        mWorker->getOutputStream()->writeByte(3);
        mWorker->getOutputStream()->flush();
    }
    // The engine's end of a case that played instance 1: its stop, the worker's end and the shutdown
    // request; the host ends with status 0 and no sanitizer report.
    void stopAndShutDown() {
        workerCommand(1, 1);
        endWorker();
        shutdownHost();
        EXPECT_EQ(0, mChild->wait()) << mChild->err();
        EXPECT_EQ(std::string::npos, mChild->err().find("AddressSanitizer")) << mChild->err();
    }
    // Our logging VST 3 module as instance 1 with its cross-process block, started.
    void startLoggingVst3(Vst3HoldControlFile const& control) {
        ASSERT_NE(nullptr, control.get());
        ASSERT_NO_FATAL_FAILURE(loadWithWorker(LOGGING64, PluginApiType::Vst3, LOGGING_SEPARATE_CLASS));
        workerCommand(0, 1);
    }
    static float* slotOutputs() {
        return reinterpret_cast<float*>(PluginAudioThreadContext::get(0) +
                                        PluginAudioThreadContext::OUTPUT_AUDIO_OFFSET);
    }
    // The holding plug-in started and one block played; with `askForRestart` the block reports new buses and
    // this returns once the host has asked the engine for a restart of processing.
    void play(Vst2HoldControlFile& control, bool askForRestart) {
        workerCommand(0, 1);
        if (askForRestart)
            control->reportIoChange.store(1);
        process(1);
        while (askForRestart && std::find(mNotified.begin(), mNotified.end(),
                                          PluginHostNotification::REQUEST_RESTART_PROCESSING) == mNotified.end()) {
            ASSERT_EQ(0, mAsync->getInputStream()->readInt32()) << "only batches before the restart request";
            readBatch();
        }
        ASSERT_EQ(1, control->effects[0].processCalls.load());
    }

    // The worker's call that the holding plug-in holds: its stop (command 1) or a process call.
    enum class Held { STOP, PROCESS };
    // Holds that call of instance 1 and returns once the plug-in is inside it.
    void hold(Vst2HoldControlFile& control, Held held) {
        if (held == Held::STOP) {
            control->holdStop.store(1);
            workerCommand(1, 1);
            ASSERT_TRUE(waitUntil([&] { return control->stopHeld.load() == 1; })) << "the worker's stop reached it";
        } else {
            control->hold.store(1);
            sendProcess(1);
            ASSERT_TRUE(waitUntil([&] { return control->held.load() == 1; })) << "the worker's process call reached it";
        }
    }
    // Calls of instance 1 that reached it while the held call ran.
    static int32_t callsDuring(Vst2HoldControlFile& control, Held held) {
        return held == Held::STOP ? control->orders[0].callsDuringStop.load() : control->callsDuringProcess[0].load();
    }

    // What the engine sends about instance 1 that must not reach the plug-in under a call of a worker: the
    // unload of the device (message 14's request), a second load (the new instance 2's create, then the
    // destroy of the old one once the node let go of it) and a restart of processing (message 12's
    // ready-to-restart). Sends it and returns the request that is answered.
    enum class Follow { UNLOAD, SECOND_LOAD, RESTART };
    SmartPtr<PluginHostRequest> sendFollowing(Follow follow, int32_t requestId) {
        SmartPtr<PluginHostRequest> answered;
        switch (follow) {
        case Follow::UNLOAD:
            answered = new UnloadPluginRequest(1);
            break;
        case Follow::SECOND_LOAD:
            answered = createRequest(2, requestId, HOLD64);
            break;
        case Follow::RESTART:
            answered = new ReadyToRestartProcessingRequest(1);
            break;
        }
        answered->setRequestId(requestId);
        send(answered.get());
        if (follow == Follow::SECOND_LOAD) {
            SmartPtr<DestroyPluginInstanceRequest> destroy(new DestroyPluginInstanceRequest(1));
            send(destroy.get());
        }
        return answered;
    }

    void whatComesWhileAWorkerCallIsHeld(Held held);

    // The host's end by its watch: status 1, "PluginHost: exiting with code 1", the one misbehaviour `line` of one
    // hung call, and no sanitizer report.
    void expectTheWatchsEnd(std::string const& line) {
        EXPECT_EQ(1, mChild->wait()) << mChild->out() << mChild->err();
        EXPECT_NE(std::string::npos, mChild->out().find("PluginHost: exiting with code 1\n")) << mChild->out();
        std::string const err = mChild->err();
        EXPECT_EQ(1, countOf(err, line)) << err;
        EXPECT_EQ(1, countOf(err, "did not return within")) << "one hung call:\n" << err;
        EXPECT_EQ(std::string::npos, err.find("AddressSanitizer")) << err;
    }
    // See USER_CALLS.
    SmartPtr<PluginHostRequest> makeUserCall(UserCall const& call, Vst2HoldControlFile& control,
                                             std::string const& program, std::function<void()> const& arm);

    // ---- hosts side by side, for cases that each take longer than a bound: the pipes and the child of a
    // startHost, set aside while the next case's host starts, and taken back for its checks.
    void swapHost(HostPipes& aside) { std::swap(static_cast<HostPipes&>(*this), aside); }
    // Each case's `start` runs with its own control block and host, which it leaves set aside; then each case's
    // `check` runs with its host taken back, which is closed afterwards. A case's hosts run meanwhile.
    template <typename Start, typename Check>
    void sideBySide(size_t count, Start const& start, Check const& check) {
        std::vector<std::unique_ptr<Vst2HoldControlFile>> controls;
        std::vector<HostPipes> hosts(count);
        for (size_t i = 0; i < count; ++i) {
            controls.push_back(std::make_unique<Vst2HoldControlFile>());
            ASSERT_NE(nullptr, controls.back()->get());
            start(i, *controls.back());
            swapHost(hosts[i]);
            if (testing::Test::HasFatalFailure())
                return;
        }
        for (size_t i = 0; i < count; ++i) {
            swapHost(hosts[i]);
            check(i, *controls[i]);
            closeHost();
        }
    }

    static inline int counter = 0;
    std::unique_ptr<plugin_host_test::PrivateAudioMemoryName> mName;
    // The text of the last error answer readAnswer read.
    std::string mLastError;
    // The standard error of the next startHost's child, when a descriptor (else a file of its directory).
    int mChildError = -1;
};

TEST_F(PluginHostProgramTest, ProcessNameIsThePrefixAndGroupCutAtFifteenBytes) {
    ASSERT_TRUE(startHost(1, "", HOST32, "grp"));
    EXPECT_EQ("QuendaPluginHos\n", readFile("/proc/" + std::to_string(mChild->pid()) + "/comm"));
    shutdownHost();
    EXPECT_EQ(0, mChild->wait());
}

TEST_F(PluginHostProgramTest, PingIsAnsweredOnMainAndShutdownEndsWithStatusZeroLeavingLaterBytesUnread) {
    ASSERT_TRUE(startHost(1));
    sendByte(PluginHostRequest::PING);
    EXPECT_EQ(1, mMain->getInputStream()->readByte()) << "the ping's answer: the status byte alone, no id";
    sendByte(PluginHostRequest::PING);
    EXPECT_EQ(1, mMain->getInputStream()->readByte());
    // The shutdown, then a ping that must never be read.
    mMain->getOutputStream()->writeByte(PluginHostRequest::SHUTDOWN);
    mMain->getOutputStream()->writeByte(PluginHostRequest::PING);
    mMain->getOutputStream()->flush();
    EXPECT_EQ(0, mChild->wait());
    EXPECT_THROW(mMain->getInputStream()->readByte(), base::core::IOException) << "nothing answered the last ping";
    std::string const out = mChild->out();
    std::vector<std::string> const steps = {"PluginHost: Shutting down...\n",
                                            "PluginHost: Shutting down request reader thread\n",
                                            "PluginHost: Request reader thread finished\n",
                                            "PluginHost: Shutting down audio threads\n",
                                            "PluginHost: Exiting due to shutdown\n",
                                            "PluginHost: exiting with code 0\n"};
    size_t at = 0;
    for (std::string const& step : steps) {
        size_t const found = out.find(step, at);
        ASSERT_NE(std::string::npos, found) << step << " in order in:\n" << out;
        at = found + step.size();
    }
    EXPECT_EQ(std::string::npos, out.find(">>>>")) << "no trace without the trace word";
}

TEST_F(PluginHostProgramTest, TheTraceWordEchoesEachRequestBeforeItRuns) {
    ASSERT_TRUE(startHost(1, "trace"));
    sendByte(PluginHostRequest::PING);
    EXPECT_EQ(1, mMain->getInputStream()->readByte());
    shutdownHost();
    EXPECT_EQ(0, mChild->wait());
    EXPECT_EQ(2, countOf(mChild->out(), "PluginHost: >>>> ")) << mChild->out();
}

TEST_F(PluginHostProgramTest, TheEngineGoingAwayOrAnUnknownRequestEndsTheHostWithStatusOne) {
    struct Case {
        char const* what;
        bool closePipes;
        std::string line;
        std::string otherLine; // or this one, where the end can be noticed in two places
    };
    Case const cases[] = {
        {"request type 23", false, "PluginHost: Client died: Error reading requests: Unknown request type 23\n", ""},
        // Closed pipes end the host in whichever of its threads notices first: the request reader, or a
        // notification batch that finds no reader ("Could not send error message to client: ").
        {"pipes closed", true, "PluginHost: Client died: Error reading requests: ",
         "PluginHost: Client died: Could not send error message to client: "},
    };
    for (Case const& c : cases) {
        ASSERT_TRUE(startHost(1)) << c.what;
        // A loaded plug-in does not keep the host alive.
        EXPECT_EQ(1, createRecorder(1, 5)) << c.what;
        if (c.closePipes) {
            mMain->getOutputStream()->close();
            mMain->getInputStream()->close();
            mAsync->getInputStream()->close();
        } else {
            sendByte(23);
        }
        EXPECT_EQ(1, mChild->wait()) << c.what;
        std::string const out = mChild->out();
        EXPECT_TRUE(out.find(c.line) != std::string::npos ||
                    (!c.otherLine.empty() && out.find(c.otherLine) != std::string::npos))
            << c.what << ":\n"
            << out;
        EXPECT_NE(std::string::npos, out.find("PluginHost: exiting with code 1\n")) << c.what;
        TearDown();
        SetUp();
    }
}

TEST_F(PluginHostProgramTest, AsyncRepliesCarryTheRequestIdAndErrorsTheirText) {
    ASSERT_TRUE(startHost(1));
    std::string const missing = "/nonexistent/quenda-missing.so";
    SmartPtr<CreatePluginInstanceRequest> request(new CreatePluginInstanceRequest(
        3, PluginApiType::Vst2, String(missing.c_str()), String(""), String(""), nullptr));
    request->setRequestId(0x01020304);
    send(request.get());
    base::core::InputStream* in = mAsync->getInputStream();
    uint8_t head[5];
    in->readReqBytes(head, 5);
    EXPECT_EQ(0, std::memcmp(head, "\x04\x03\x02\x01\x00", 5)) << "little-endian id, then the failure byte";
    std::string const message = in->readBinaryString().getStdString();
    EXPECT_FALSE(message.empty());
    shutdownHost();
    EXPECT_EQ(0, mChild->wait());
    EXPECT_NE(std::string::npos, mChild->out().find("PluginHost: Sending error message: " + message + "\n"))
        << mChild->out();
}

TEST_F(PluginHostProgramTest, ANotificationBatchStartsWithIdZeroTheInstanceIdAndTheCount) {
    ASSERT_TRUE(startHost(1));
    SmartPtr<CreatePluginInstanceRequest> request(new CreatePluginInstanceRequest(
        9, PluginApiType::Vst2, String(RECORDER32.c_str()), String(""), String(""), nullptr));
    request->setRequestId(77);
    send(request.get());
    base::core::InputStream* in = mAsync->getInputStream();
    EXPECT_EQ(77, in->readInt32());
    ASSERT_EQ(1, in->readByte());
    SmartPtr<PluginHostReply>(CreatePluginInstanceReply::read(in));
    // Once answered, a new instance announces its remote controls: one batch of one notification.
    uint8_t head[12];
    in->readReqBytes(head, 12);
    EXPECT_EQ(0, std::memcmp(head, "\x00\x00\x00\x00\x09\x00\x00\x00\x01\x00\x00\x00", 12));
    EXPECT_EQ(PluginHostNotification::SET_REMOTE_CONTROLS, in->readByte());
    shutdownHost();
    EXPECT_EQ(0, mChild->wait());
}

// ---- worker pipes -------------------------------------------------------------------------------------

TEST_F(PluginHostProgramTest, WorkersStartWithTheLiveInstancesUpToTheWorkerCountAndNeverMore) {
    ASSERT_TRUE(startHost(2));
    prepareWorker(0);
    prepareWorker(1);
    for (int id = 1; id <= 4; ++id) {
        if (id <= 2) {
            SmartPtr<NamedPipe> worker;
            ASSERT_EQ(1, createWithWorker(id - 1, worker, createRequest(id, 100 + id, RECORDER32).get()))
                << "worker " << id - 1;
        } else {
            EXPECT_EQ(1, createRecorder(id, 100 + id));
        }
    }
    for (int id = 1; id <= 4; ++id) {
        SmartPtr<DestroyPluginInstanceRequest> destroy(new DestroyPluginInstanceRequest(id));
        send(destroy.get());
    }
    EXPECT_EQ(1, createRecorder(5, 200));
    sendByte(PluginHostRequest::PING);
    EXPECT_EQ(1, mMain->getInputStream()->readByte());
    std::vector<std::string> names = mChild->threadNames();
    // The engine ends its workers before it asks the host to shut down.
    for (SmartPtr<NamedPipe> const& worker : mWorkerPipes) {
        worker->getOutputStream()->writeByte(3);
        worker->getOutputStream()->flush();
    }
    EXPECT_EQ(1, std::count(names.begin(), names.end(), "audio-1"));
    EXPECT_EQ(1, std::count(names.begin(), names.end(), "audio-2"));
    EXPECT_EQ(0, std::count(names.begin(), names.end(), "audio-3"));
    EXPECT_EQ(1, std::count(names.begin(), names.end(), "request-reader"));
    shutdownHost();
    EXPECT_EQ(0, mChild->wait());
    std::string const out = mChild->out();
    EXPECT_EQ(1, countOf(out, "PluginHost: Starting new audio thread for processing plugin 0\n")) << out;
    EXPECT_EQ(1, countOf(out, "PluginHost: Starting new audio thread for processing plugin 1\n")) << out;
    EXPECT_EQ(2, countOf(out, "PluginHost: Starting new audio thread for processing plugin ")) << out;
}

TEST_F(PluginHostProgramTest, WorkerCommandsDriveThePluginThroughTheSharedSlot) {
    ASSERT_TRUE(startHost(2));
    prepareWorker(0);
    SmartPtr<NamedPipe> worker;
    ASSERT_EQ(1, createWithWorker(0, worker, createRequest(1, 11, RECORDER32).get()));
    base::core::OutputStream* out = worker->getOutputStream();
    base::core::InputStream* in = worker->getInputStream();
    auto command = [out](uint8_t byte, int32_t slot, int32_t instance) {
        out->writeByte(byte);
        out->writeInt32(slot);
        out->writeInt32(instance);
    };
    auto process = [&](int32_t slot, int32_t instance, int32_t frames) {
        command(2, slot, instance);
        out->writeInt32(frames);
        out->writeByte(1); // reset: the plug-in's outcome is 1
        out->writeByte(1);
        out->flush();
        return in->readInt32();
    };
    // Engine thread 1's slot: a ramp on both inputs; the recorder's outputs are its inputs plus parameter 0.
    uint8_t* slot = PluginAudioThreadContext::get(1);
    auto* inputs = reinterpret_cast<float*>(slot + PluginAudioThreadContext::INPUT_AUDIO_OFFSET);
    auto* outputs = reinterpret_cast<float*>(slot + PluginAudioThreadContext::OUTPUT_AUDIO_OFFSET);
    size_t const channel = PluginAudioThreadContext::CHANNEL_SAMPLES;
    for (size_t i = 0; i < 64; ++i) {
        inputs[i] = 0.25f + static_cast<float>(i) / 128.0f;
        inputs[channel + i] = -0.5f;
    }
    // Start gives no answer, byte 7 is skipped: the first word read is the process command's.
    command(0, 1, 1);
    out->writeByte(7);
    EXPECT_EQ(1, process(1, 1, 64));
    for (size_t i = 0; i < 64; ++i) {
        ASSERT_FLOAT_EQ(inputs[i], outputs[i]) << i;
        ASSERT_FLOAT_EQ(-0.5f, outputs[channel + i]) << i;
    }
    EXPECT_FLOAT_EQ(0.0f, outputs[64]) << "no more than the frames asked";
    // Stop gives no answer either; commands that name nothing are read whole and answered with 0.
    command(1, 1, 1);
    EXPECT_EQ(1, process(1, 1, 16));
    struct Nothing {
        char const* what;
        int32_t slot;
        int32_t instance;
        int32_t frames;
    };
    Nothing const nothing[] = {
        {"an instance that never was", 1, 42, 16},
        {"a negative instance id", 1, -3, 16},
        {"a slot beyond the memory", 2, 1, 16},
        {"a negative slot", -1, 1, 16},
        {"more frames than a slot channel holds", 1, 1, 5000},
    };
    for (Nothing const& n : nothing)
        EXPECT_EQ(0, process(n.slot, n.instance, n.frames)) << n.what;
    // The end command ends the thread alone.
    out->writeByte(3);
    out->flush();
    auto const deadline = testsupport::hangDeadline();
    std::vector<std::string> names;
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        names = mChild->threadNames();
    } while (std::count(names.begin(), names.end(), "audio-1") != 0 && std::chrono::steady_clock::now() < deadline);
    EXPECT_EQ(0, std::count(names.begin(), names.end(), "audio-1"));
    sendByte(PluginHostRequest::PING);
    EXPECT_EQ(1, mMain->getInputStream()->readByte()) << "the host goes on";
    shutdownHost();
    EXPECT_EQ(0, mChild->wait());
    EXPECT_EQ(std::string::npos, mChild->err().find("Lost connection on audio thread")) << mChild->err();
}

// ---- a call still running on the worker ----------------------------------------------------------------

std::vector<int32_t> callOrder(Vst2HoldControl::CallOrder const& order) {
    std::vector<int32_t> calls;
    int32_t const count = std::min(order.count.load(), Vst2HoldControl::ORDER_LENGTH);
    for (int32_t i = 0; i < count; ++i)
        calls.push_back(order.calls[i].load());
    return calls;
}

std::vector<int32_t> callOrder(Vst3HoldControl const& control) {
    std::vector<int32_t> calls;
    int32_t const count = std::min(control.count.load(), Vst3HoldControl::ORDER_LENGTH);
    for (int32_t i = 0; i < count; ++i)
        calls.push_back(control.calls[i].load());
    return calls;
}

std::string const WAITING_TO_LEAVE = "PluginHost: Waiting for the audio thread to leave plugin with id 1\n";
std::string const WAITING_TO_STOP = "PluginHost: Waiting for the audio thread to stop plugin with id 1\n";

// What the engine sends while a call of the worker runs in the plug-in: its stop (worker command 1, which has
// no answer) or a process call (which the test leaves unanswered for the while), followed by an unload, a
// second load or a restart. The test's plug-in holds the call until the host's main thread waits for it, or
// until the plug-in sees another call during it; after a process call the engine sends the node's stop
// before the restart goes on.
void PluginHostProgramTest::whatComesWhileAWorkerCallIsHeld(Held held) {
    using Call = Vst2HoldControl::Call;
    struct Case {
        char const* what;
        Follow follow;
        int32_t requestId;
        // The old instance's calls, those after the case's end included.
        std::vector<int32_t> order;
    };
    std::vector<int32_t> const before = {Call::RESUME, Call::RESUME,     Call::IO,
                                         Call::START,  Call::STOP_BEGIN, Call::STOP_END};
    auto then = [&before](std::vector<int32_t> const& rest) {
        std::vector<int32_t> all = before;
        all.insert(all.end(), rest.begin(), rest.end());
        return all;
    };
    Case const cases[] = {
        {"unload", Follow::UNLOAD, 31, then({Call::SUSPEND, Call::CLOSE})},
        {"second load", Follow::SECOND_LOAD, 32, then({Call::SUSPEND, Call::CLOSE})},
        {"restart", Follow::RESTART, 33, then({Call::SUSPEND, Call::RESUME, Call::IO, Call::START})},
    };
    auto run = [&](Case const& c, Vst2HoldControlFile& control) {
        ASSERT_NO_FATAL_FAILURE(loadWithWorker());
        ASSERT_NO_FATAL_FAILURE(play(control, c.follow == Follow::RESTART));
        ASSERT_NO_FATAL_FAILURE(hold(control, held));
        SmartPtr<PluginHostRequest> answered = sendFollowing(c.follow, c.requestId);
        EXPECT_TRUE(waitUntil([&] {
            return mChild->out().find(WAITING_TO_LEAVE) != std::string::npos || callsDuring(control, held) != 0;
        })) << "the host's main thread waits for the audio thread:\n"
            << mChild->out();
        if (held == Held::STOP) {
            control->holdStop.store(0);
        } else {
            control->hold.store(0);
            readResult();
            if (c.follow == Follow::RESTART)
                workerCommand(1, 1);
        }

        EXPECT_EQ(1, readAnswer(answered.get())) << "the request's one answer";
        sendByte(PluginHostRequest::PING);
        EXPECT_EQ(1, mMain->getInputStream()->readByte()) << "the host's main thread goes on";
        EXPECT_EQ(0, callsDuring(control, held)) << "no call of the plug-in while its held call ran";
        float* outputs = slotOutputs();
        if (c.follow == Follow::RESTART) {
            // The engine starts the instance again in its new context.
            workerCommand(0, 1);
            outputs[0] = 0.0f;
            process(1);
            EXPECT_FLOAT_EQ(0.25f, outputs[0]) << "the restarted instance plays";
        } else {
            outputs[0] = 0.0f;
            EXPECT_EQ(0, process(1)) << "the old instance is gone";
            EXPECT_FLOAT_EQ(0.0f, outputs[0]);
        }
        if (c.follow == Follow::SECOND_LOAD) {
            workerCommand(0, 2);
            process(2);
            EXPECT_FLOAT_EQ(0.25f, outputs[0]) << "the new instance plays";
            EXPECT_EQ(std::vector<int32_t>({Call::RESUME, Call::RESUME, Call::IO, Call::START}),
                      callOrder(control->orders[1]));
        }
        EXPECT_EQ(c.order, callOrder(control->orders[0]));
        EXPECT_EQ(0, control->effects[0].callsAfterClose.load());
        // The engine ends its workers before it asks the host to shut down.
        endWorker();
        shutdownHost();
        expectOnlyBatchesUpToTheEnd();
        EXPECT_EQ(0, mChild->wait()) << mChild->err();
        EXPECT_EQ(std::string::npos, mChild->err().find("AddressSanitizer")) << mChild->err();
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        Vst2HoldControlFile control;
        ASSERT_NE(nullptr, control.get());
        try {
            run(c, control);
        } catch (base::core::Exception const& e) {
            // A host that ended under the test: its pipes break.
            ADD_FAILURE() << e.getMessage().getStdString() << "\n" << (mChild ? mChild->err() : std::string());
        }
        closeHost();
    }
}

TEST_F(PluginHostProgramTest, WhatComesWhileAStopRunsOnTheWorkerWaitsUntilTheStopReturned) {
    whatComesWhileAWorkerCallIsHeld(Held::STOP);
}

TEST_F(PluginHostProgramTest, WhatComesWhileAProcessCallRunsOnTheWorkerWaitsUntilTheCallReturned) {
    whatComesWhileAWorkerCallIsHeld(Held::PROCESS);
}

// A plug-in whose call on the worker never returns while the host's main thread waits for it: the host's
// watch takes the call for hung after its bound, writes the plug-in's misbehaviour and ends the host as a crash
// would, so that the engine finds its pipes ended. Up to the end nothing closes, suspends or re-states the plug-in
// under its call. The hold is never released.
TEST_F(PluginHostProgramTest, ACallThatNeverReturnsEndsTheHostAfterTheBoundWithTheMisbehaviourLine) {
    using Call = Vst2HoldControl::Call;
    struct Case {
        char const* what;
        Held held;
        Follow follow;
        std::vector<int32_t> order;
        // plugin-host32 with the i386 build of the plug-in.
        bool i386 = false;
    };
    std::vector<int32_t> const started = {Call::RESUME, Call::RESUME, Call::IO, Call::START};
    std::vector<int32_t> stopping = started;
    stopping.push_back(Call::STOP_BEGIN);
    Case const cases[] = {
        {"a stop, then the unload", Held::STOP, Follow::UNLOAD, stopping},
        {"a stop, then a second load", Held::STOP, Follow::SECOND_LOAD, stopping},
        {"a stop, then a restart", Held::STOP, Follow::RESTART, stopping},
        {"a process call, then the unload", Held::PROCESS, Follow::UNLOAD, started},
        {"a stop, then the unload, in plugin-host32", Held::STOP, Follow::UNLOAD, stopping, true},
    };
    std::string const misbehaving =
        " vst2_hold is misbehaving: The call on its audio thread did not return within 3 seconds\n";
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        Vst2HoldControlFile control;
        ASSERT_NE(nullptr, control.get());
        if (c.i386)
            ASSERT_NO_FATAL_FAILURE(loadWithWorker(HOLD32, PluginApiType::Vst2, "", HOST32));
        else
            ASSERT_NO_FATAL_FAILURE(loadWithWorker());
        ASSERT_NO_FATAL_FAILURE(play(control, c.follow == Follow::RESTART));
        ASSERT_NO_FATAL_FAILURE(hold(control, c.held));
        sendFollowing(c.follow, 40);
        EXPECT_EQ(1, mChild->wait()) << mChild->out() << mChild->err();
        std::string const out = mChild->out();
        size_t const waiting = out.find(WAITING_TO_LEAVE);
        EXPECT_NE(std::string::npos, waiting) << out;
        EXPECT_NE(std::string::npos, out.find("PluginHost: exiting with code 1\n", waiting)) << out;
        std::string const err = mChild->err();
        EXPECT_NE(std::string::npos, err.find(misbehaving)) << err;
        EXPECT_EQ(std::string::npos, err.find("AddressSanitizer")) << err;
        EXPECT_EQ(c.order, callOrder(control->orders[0])) << "nothing after the held call's begin";
        EXPECT_EQ(0, callsDuring(control, c.held));
        EXPECT_EQ(0, control->effects[0].closes.load());
        closeHost();
    }
}

// A plug-in whose call on the host's main thread never returns: a suspend or a close of the unload, the suspend
// of a restart of processing (message 12's ready-to-restart), also after the restart's own wait for the worker's
// process call to leave, the main thread's own stop of an unload taken before the worker read the engine's stop,
// and our VST 3 module's deactivation of a restart, terminate of the unload and input bus activation: the
// engine's own calls, with the short bound. The host's watch takes the call for hung after its bound, writes the
// plug-in's misbehaviour and ends the host as a crash would; nothing reaches the plug-in after the held call
// began. The hold is never released. (A program change has the long bound: see the user's calls below.)
// A worker's process call that comes while the input bus activation holds the workers off waits for it with the
// engine's audio thread waiting for its answer: the worker's bound ends the host, with the line of a call on the
// audio thread.
TEST_F(PluginHostProgramTest, AMainThreadCallThatNeverReturnsEndsTheHostAfterTheBoundWithTheMisbehaviourLine) {
    using Call = Vst2HoldControl::Call;
    using Vst3Call = Vst3HoldControl::Call;
    struct Blocks {
        Vst2HoldControlFile& vst2;
        Vst3HoldControlFile& vst3;
    };
    struct Case {
        char const* what;
        // Our holding VST 2 plug-in (in plugin-host64, or its i386 build in plugin-host32) or our VST 3 module.
        enum { VST2, VST2_I386, VST3 } plugin;
        // Sets the hold, sends what makes the held call and returns once the plug-in is inside it.
        std::function<void(Blocks&)> act;
        // VST 2: the instance's calls up to the end; VST 3: the module's calls from its last SET_PROCESSING
        // (the stop) on.
        std::vector<int32_t> order;
        // The bound that ends the host: the main thread's, or a worker's that waits for the held call.
        enum { MAIN_THREAD, WORKER } bound = MAIN_THREAD;
    };
    std::vector<int32_t> const played = {Call::RESUME, Call::RESUME,     Call::IO,
                                         Call::START,  Call::STOP_BEGIN, Call::STOP_END};
    auto then = [&played](std::vector<int32_t> const& rest) {
        std::vector<int32_t> all = played;
        all.insert(all.end(), rest.begin(), rest.end());
        return all;
    };
    // The worker's stop of the played instance, through.
    auto stopped = [this](Vst2HoldControlFile& control) {
        workerCommand(1, 1);
        ASSERT_TRUE(waitUntil([&] { return callOrder(control->orders[0]).back() == Call::STOP_END; }));
    };
    auto unload = [this] {
        SmartPtr<UnloadPluginRequest> request(new UnloadPluginRequest(1));
        request->setRequestId(40);
        send(request.get());
    };
    auto heldDispatch = [this](Vst2HoldControlFile& control) {
        ASSERT_TRUE(waitUntil([&] { return control->dispatchHeld.load() == 1; })) << "the held call reached it";
    };
    auto vst2Unload = [=, this](std::atomic<int32_t> Vst2HoldControl::*word) {
        return [=, this](Blocks& blocks) {
            ASSERT_NO_FATAL_FAILURE(play(blocks.vst2, false));
            ASSERT_NO_FATAL_FAILURE(stopped(blocks.vst2));
            (blocks.vst2.get()->*word).store(1);
            unload();
            heldDispatch(blocks.vst2);
        };
    };
    // The request that makes our VST 3 module's held call: the unload, a restart or an input bus activation, also
    // with a worker's process call after it.
    enum class Vst3Request { UNLOAD, RESTART, BUS, BUS_AND_PROCESS };
    auto vst3Held = [=, this](std::atomic<int32_t> Vst3HoldControl::*word, std::atomic<int32_t> Vst3HoldControl::*held,
                              Vst3Request request) {
        return [=, this](Blocks& blocks) {
            process(1);
            workerCommand(1, 1);
            ASSERT_TRUE(waitUntil([&] { return callOrder(*blocks.vst3.get()).back() == Vst3Call::SET_PROCESSING; }));
            (blocks.vst3.get()->*word).store(1);
            if (request == Vst3Request::UNLOAD) {
                unload();
            } else if (request == Vst3Request::RESTART) {
                SmartPtr<ReadyToRestartProcessingRequest> restart(new ReadyToRestartProcessingRequest(1));
                restart->setRequestId(41);
                send(restart.get());
            } else {
                SmartPtr<SetAudioInputBusActiveStateRequest> bus(new SetAudioInputBusActiveStateRequest(1, 0, false));
                send(bus.get());
            }
            ASSERT_TRUE(waitUntil([&] { return (blocks.vst3.get()->*held).load() == 1; }))
                << "the held call reached it";
            if (request == Vst3Request::BUS_AND_PROCESS)
                sendProcess(1);
        };
    };
    Case const cases[] = {
        {"a suspend, of the unload", Case::VST2, vst2Unload(&Vst2HoldControl::holdSuspend), then({Call::SUSPEND})},
        {"a close, of the unload", Case::VST2, vst2Unload(&Vst2HoldControl::holdClose),
         then({Call::SUSPEND, Call::CLOSE})},
        {"a close, of the unload, in plugin-host32", Case::VST2_I386, vst2Unload(&Vst2HoldControl::holdClose),
         then({Call::SUSPEND, Call::CLOSE})},
        {"a suspend, of a restart", Case::VST2,
         [=, this](Blocks& blocks) {
             ASSERT_NO_FATAL_FAILURE(play(blocks.vst2, true));
             ASSERT_NO_FATAL_FAILURE(stopped(blocks.vst2));
             blocks.vst2->holdSuspend.store(1);
             SmartPtr<ReadyToRestartProcessingRequest> restart(new ReadyToRestartProcessingRequest(1));
             restart->setRequestId(41);
             send(restart.get());
             heldDispatch(blocks.vst2);
         },
         then({Call::SUSPEND})},
        {"a suspend, of a restart that waited for the worker's process call to leave", Case::VST2,
         [=, this](Blocks& blocks) {
             ASSERT_NO_FATAL_FAILURE(play(blocks.vst2, true));
             ASSERT_NO_FATAL_FAILURE(hold(blocks.vst2, Held::PROCESS));
             blocks.vst2->holdSuspend.store(1);
             SmartPtr<ReadyToRestartProcessingRequest> restart(new ReadyToRestartProcessingRequest(1));
             restart->setRequestId(41);
             send(restart.get());
             // The main thread's own wait, with a bound of its own, until the call has left and the stop returned.
             ASSERT_TRUE(waitUntil([&] { return mChild->out().find(WAITING_TO_LEAVE) != std::string::npos; }))
                 << mChild->out();
             blocks.vst2->hold.store(0);
             readResult();
             workerCommand(1, 1);
             heldDispatch(blocks.vst2);
         },
         then({Call::SUSPEND})},
        {"the main thread's own stop, of an unload taken before the worker's stop",
         Case::VST2,
         [=, this](Blocks& blocks) {
             ASSERT_NO_FATAL_FAILURE(play(blocks.vst2, false));
             blocks.vst2->holdStop.store(1);
             unload();
             ASSERT_TRUE(waitUntil([&] { return blocks.vst2->stopHeld.load() == 1; })) << "the unload stops it";
         },
         {Call::RESUME, Call::RESUME, Call::IO, Call::START, Call::STOP_BEGIN}},
        {"a deactivation, of a restart",
         Case::VST3,
         vst3Held(&Vst3HoldControl::holdDeactivation, &Vst3HoldControl::deactivationHeld, Vst3Request::RESTART),
         {Vst3Call::SET_PROCESSING, Vst3Call::SET_ACTIVE}},
        {"a terminate, of the unload",
         Case::VST3,
         vst3Held(&Vst3HoldControl::holdTerminate, &Vst3HoldControl::terminateHeld, Vst3Request::UNLOAD),
         {Vst3Call::SET_PROCESSING}},
        {"an input bus activation",
         Case::VST3,
         vst3Held(&Vst3HoldControl::holdActivation, &Vst3HoldControl::activationHeld, Vst3Request::BUS),
         {Vst3Call::SET_PROCESSING, Vst3Call::ACTIVATE_BUS}},
        {"an input bus activation, with a worker's process call waiting for it",
         Case::VST3,
         vst3Held(&Vst3HoldControl::holdActivation, &Vst3HoldControl::activationHeld, Vst3Request::BUS_AND_PROCESS),
         {Vst3Call::SET_PROCESSING, Vst3Call::ACTIVATE_BUS},
         Case::WORKER},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        Vst2HoldControlFile vst2;
        Vst3HoldControlFile vst3;
        ASSERT_NE(nullptr, vst2.get());
        ASSERT_NE(nullptr, vst3.get());
        Blocks blocks{vst2, vst3};
        std::string line;
        if (c.plugin == Case::VST3) {
            ASSERT_NO_FATAL_FAILURE(startLoggingVst3(vst3));
            line = "Logging Vendor Logging Separate";
        } else {
            if (c.plugin == Case::VST2_I386)
                ASSERT_NO_FATAL_FAILURE(loadWithWorker(HOLD32, PluginApiType::Vst2, "", HOST32));
            else
                ASSERT_NO_FATAL_FAILURE(loadWithWorker());
            line = " vst2_hold";
        }
        line += c.bound == Case::WORKER
                    ? " is misbehaving: The call on its audio thread did not return within 3 seconds\n"
                    : " is misbehaving: The call on its main thread did not return within 10 seconds\n";
        ASSERT_NO_FATAL_FAILURE(c.act(blocks));
        expectTheWatchsEnd(line);
        if (c.plugin == Case::VST3) {
            std::vector<int32_t> const order = callOrder(*vst3.get());
            auto const stop = std::find(order.rbegin(), order.rend(), Vst3Call::SET_PROCESSING).base() - 1;
            EXPECT_EQ(c.order, std::vector<int32_t>(stop, order.end())) << "nothing after the held call's begin";
        } else {
            EXPECT_EQ(c.order, callOrder(vst2->orders[0])) << "nothing after the held call's begin";
            EXPECT_EQ(0, vst2->effects[0].callsAfterClose.load());
        }
        closeHost();
    }
}

// A busy but healthy plug-in keeps its host: process calls that each last longer than the watch's look (40 ms),
// one after another for longer than the bound (3 s), as in a bounce faster than real time. The worker is inside
// a call at nearly every look, but each time in another one (the next command waits on the pipe, so that the
// worker goes from one call into the next at once): every call is answered, no misbehaviour is written, and the
// host ends with status 0 at the shutdown.
TEST_F(PluginHostProgramTest, ABusyPluginWhoseCallsFollowOneAnotherForLongerThanTheBoundKeepsItsHost) {
    // 80 calls of 60 ms: 4.8 s inside the plug-in.
    constexpr int CALLS = 80;
    Vst2HoldControlFile control;
    ASSERT_NE(nullptr, control.get());
    ASSERT_NO_FATAL_FAILURE(loadWithWorker());
    workerCommand(0, 1);
    int32_t const outcome = process(1);
    control->processMicros.store(60000);
    int answered = 0;
    try {
        sendProcess(1);
        for (int call = 1; call <= CALLS; ++call) {
            if (call < CALLS)
                sendProcess(1);
            ASSERT_EQ(outcome, readResult()) << "call " << call;
            ++answered;
        }
    } catch (base::core::Exception const& e) {
        // A host that took the busy plug-in for hung ended under the calls.
        control->processMicros.store(0);
        FAIL() << answered << " calls answered, then " << e.getMessage().getStdString() << "\n" << mChild->err();
    }
    control->processMicros.store(0);
    EXPECT_EQ(CALLS + 1, control->effects[0].processCalls.load());
    stopAndShutDown();
    EXPECT_EQ(std::string::npos, mChild->err().find("is misbehaving")) << mChild->err();
}

// ---- the calls the user may be in, or that carry the user's data ----------------------------------------

// What the engine makes our holding plug-in (instance 1, played) do on the host's main thread that the user may be
// in or that carries the user's data, each a call of one opcode: a program change (message 6), a preset's save
// (message 5, a bank: the plug-in is asked for its current program) and an idle tick of its open editor (the
// host's timer, once message 2 opened it). `arm` sets the plug-in's word for that opcode just before the call
// (for the tick, once the editor is open); the preset's save is returned, for its answer.
struct UserCall {
    char const* what;
    int32_t opcode;
};
UserCall const USER_CALLS[] = {
    {"a program change", effSetProgram},
    {"a preset's save", effGetProgram},
    {"an editor idle tick", effEditIdle},
};

SmartPtr<PluginHostRequest> PluginHostProgramTest::makeUserCall(UserCall const& call, Vst2HoldControlFile& control,
                                                                std::string const& program,
                                                                std::function<void()> const& arm) {
    control->editor.store(call.opcode == effEditIdle ? 1 : 0);
    [&] { ASSERT_NO_FATAL_FAILURE(loadWithWorker(HOLD64, PluginApiType::Vst2, "", program)); }();
    if (testing::Test::HasFatalFailure())
        return nullptr;
    [&] { ASSERT_NO_FATAL_FAILURE(play(control, false)); }();
    if (testing::Test::HasFatalFailure())
        return nullptr;
    switch (call.opcode) {
    case effSetProgram: {
        arm();
        // No answer.
        SmartPtr<SetCurrentProgramRequest> program(new SetCurrentProgramRequest(1, 0));
        send(program.get());
        return nullptr;
    }
    case effGetProgram: {
        arm();
        SmartPtr<PluginHostRequest> save(new SavePresetRequest(1, String((mChild->directory() + "/bank.fxb").c_str())));
        save->setRequestId(50);
        send(save.get());
        return save;
    }
    default: {
        OpenGUIRequest::Window window;
        window.windowTitle = String("hold");
        window.displayWidth = 800;
        window.displayHeight = 600;
        SmartPtr<OpenGUIRequest> open(new OpenGUIRequest(1, window));
        send(open.get());
        EXPECT_TRUE(waitUntil([&] { return control->editorsOpened.load() == 1; })) << "the editor opened";
        arm();
        return nullptr;
    }
    }
}

// Each of those calls lasts longer than the short bound and then returns: its host serves on (a ping and a later
// preset's save are answered, the unload too) and ends with status 0 at the shutdown, with no misbehaviour. The
// product's program, whose long bound is 120 s. The cases' hosts run side by side.
TEST_F(PluginHostProgramTest, ACallTheUserMayBeInOrThatCarriesTheUsersDataOutlastsTheShortBoundAndItsHostServesOn) {
    std::vector<SmartPtr<PluginHostRequest>> answered(std::size(USER_CALLS));
    sideBySide(
        std::size(USER_CALLS),
        [&](size_t i, Vst2HoldControlFile& control) {
            control->slowMilliseconds.store(PluginHostWatch::MAIN_THREAD_CALL_TIMEOUT_MILLISECONDS + 2000);
            answered[i] = makeUserCall(USER_CALLS[i], control, HOST64,
                                       [&] { control->slowOpcode.store(USER_CALLS[i].opcode + 1); });
        },
        [&](size_t i, Vst2HoldControlFile& control) {
            SCOPED_TRACE(USER_CALLS[i].what);
            ASSERT_TRUE(waitUntil([&] { return control->slowReturned.load() == 1; }))
                << "the slow call returned in a running host:\n"
                << mChild->err();
            try {
                if (answered[i]) {
                    EXPECT_EQ(1, readAnswer(answered[i].get())) << "the slow save's answer";
                }
                sendByte(PluginHostRequest::PING);
                EXPECT_EQ(1, mMain->getInputStream()->readByte()) << "a later ping";
                SmartPtr<SavePresetRequest> save(
                    new SavePresetRequest(1, String((mChild->directory() + "/later.fxp").c_str())));
                save->setRequestId(51);
                send(save.get());
                EXPECT_EQ(1, readAnswer(save.get())) << "a later save";
                SmartPtr<UnloadPluginRequest> unload(new UnloadPluginRequest(1));
                unload->setRequestId(52);
                send(unload.get());
                EXPECT_EQ(1, readAnswer(unload.get())) << "the unload";
            } catch (base::core::Exception const& e) {
                // A host that took the slow call for hung ended under the test: its pipes break.
                ADD_FAILURE() << e.getMessage().getStdString() << "\n" << mChild->err();
            }
            endWorker();
            shutdownHost();
            EXPECT_EQ(0, mChild->wait()) << mChild->err();
            EXPECT_EQ(std::string::npos, mChild->err().find("is misbehaving")) << mChild->err();
            EXPECT_EQ(std::string::npos, mChild->err().find("AddressSanitizer")) << mChild->err();
        });
}

// Each of those calls never returns: the host's watch ends it at the long bound (20 s in the tests' build of
// the program), with the plug-in's misbehaviour line and status 1; nothing reaches the plug-in after the held call
// began. The cases' hosts run side by side; the holds are never released.
TEST_F(PluginHostProgramTest, ACallTheUserMayBeInOrThatCarriesTheUsersDataThatNeverReturnsEndsItsHostAtTheLongBound) {
    using Call = Vst2HoldControl::Call;
    std::string const line = " vst2_hold is misbehaving: The call on its main thread did not return within " +
                             std::to_string(TEST_USER_CALL_TIMEOUT_SECONDS) + " seconds\n";
    sideBySide(
        std::size(USER_CALLS),
        [&](size_t i, Vst2HoldControlFile& control) {
            makeUserCall(USER_CALLS[i], control, HOST64_TEST,
                         [&] { control->holdOpcode.store(USER_CALLS[i].opcode + 1); });
            EXPECT_TRUE(waitUntil([&] { return control->dispatchHeld.load() == 1; }))
                << USER_CALLS[i].what << " reached the plug-in";
        },
        [&](size_t i, Vst2HoldControlFile& control) {
            SCOPED_TRACE(USER_CALLS[i].what);
            expectTheWatchsEnd(line);
            EXPECT_EQ(std::vector<int32_t>({Call::RESUME, Call::RESUME, Call::IO, Call::START}),
                      callOrder(control->orders[0]))
                << "nothing after the held call's begin";
        });
}

// The end of a hung call neither allocates nor takes a lock that the plug-in may hold: a close of the unload that
// never returns, having taken stdio's lock on the standard error stream, still ends its host after the short bound
// with the line and status 1. Where the line cannot be written (standard error a pipe nobody reads, filled once the
// close holds), the end's backstop ends the host all the same (by its alarm: a non-zero status). The cases' hosts
// run side by side; the holds are never released.
TEST_F(PluginHostProgramTest, AHungCallEndsItsHostWhileThePluginHoldsStdiosLockOrTheLineCannotBeWritten) {
    struct Case {
        char const* what;
        bool lockStderr;
        bool fullStderr;
    };
    Case const cases[] = {
        {"stdio's lock on standard error held", true, false},
        {"standard error a full pipe", false, true},
    };
    std::string const line =
        " vst2_hold is misbehaving: The call on its main thread did not return within 10 seconds\n";
    struct Pipe {
        int fds[2] = {-1, -1};
        ~Pipe() {
            for (int fd : fds) {
                if (fd >= 0)
                    ::close(fd);
            }
        }
    };
    std::vector<Pipe> pipes(std::size(cases));
    sideBySide(
        std::size(cases),
        [&](size_t i, Vst2HoldControlFile& control) {
            Case const& c = cases[i];
            if (c.fullStderr) {
                ASSERT_EQ(0, ::pipe2(pipes[i].fds, O_CLOEXEC));
                mChildError = pipes[i].fds[1];
            }
            loadWithWorker();
            mChildError = -1;
            if (testing::Test::HasFatalFailure())
                return;
            control->holdStderrLock.store(c.lockStderr ? 1 : 0);
            control->holdClose.store(1);
            SmartPtr<UnloadPluginRequest> unload(new UnloadPluginRequest(1));
            unload->setRequestId(40);
            send(unload.get());
            ASSERT_TRUE(waitUntil([&] { return control->dispatchHeld.load() == 1; })) << "the close holds";
            if (c.fullStderr) {
                // Through a description of its own, not blocking, so that the host's stays a blocking one.
                int const filler = ::open(("/proc/self/fd/" + std::to_string(pipes[i].fds[1])).c_str(),
                                          O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                ASSERT_GE(filler, 0);
                char const block[4096] = {};
                while (::write(filler, block, sizeof block) > 0) {
                }
                int const full = errno;
                ::close(filler);
                ASSERT_EQ(EAGAIN, full) << "the pipe is full";
            }
        },
        [&](size_t i, Vst2HoldControlFile&) {
            Case const& c = cases[i];
            SCOPED_TRACE(c.what);
            int const status = mChild->wait();
            EXPECT_NE(-1, status) << "the host ended by itself, not at the test's hang bound";
            if (c.fullStderr) {
                EXPECT_NE(0, status);
            } else {
                expectTheWatchsEnd(line);
            }
        });
}

// ---- the create's id ------------------------------------------------------------------------------------

// A create whose instance id is negative or already in use is refused with an error answer (the engine's pending
// create gets its failure) and the host serves on: a ping and a later create are answered, and nothing reads
// memory an instance left (the host's sanitizers see it).
TEST_F(PluginHostProgramTest, ACreateWithANegativeIdOrAnIdInUseIsRefusedAndTheHostServesOn) {
    struct Case {
        char const* what;
        int32_t id;
        std::string error;
    };
    Case const cases[] = {
        {"an id in use", 1, "Could not create plugin instance: Plugin instance id 1 is already in use"},
        {"a negative id", -1, "Could not create plugin instance: Invalid plugin instance id -1"},
        {"the lowest id", INT32_MIN, "Could not create plugin instance: Invalid plugin instance id -2147483648"},
    };
    ASSERT_NO_FATAL_FAILURE(loadWithWorker());
    int32_t requestId = 60;
    try {
        for (Case const& c : cases) {
            SCOPED_TRACE(c.what);
            EXPECT_EQ(0, create(c.id, ++requestId, HOLD64));
            EXPECT_EQ(c.error, mLastError);
            sendByte(PluginHostRequest::PING);
            EXPECT_EQ(1, mMain->getInputStream()->readByte()) << "the host serves on";
        }
        EXPECT_EQ(1, create(2, ++requestId, HOLD64)) << "a later create";
        for (int32_t id : {1, 2}) {
            SmartPtr<UnloadPluginRequest> unload(new UnloadPluginRequest(id));
            unload->setRequestId(++requestId);
            send(unload.get());
            EXPECT_EQ(1, readAnswer(unload.get())) << "the unload of " << id;
        }
    } catch (base::core::Exception const& e) {
        // A host that ended under the test: its pipes break.
        FAIL() << e.getMessage().getStdString() << "\n" << mChild->err();
    }
    endWorker();
    shutdownHost();
    EXPECT_EQ(0, mChild->wait()) << mChild->err();
    for (Case const& c : cases)
        EXPECT_NE(std::string::npos, mChild->out().find("PluginHost: Sending error message: " + c.error + "\n"))
            << mChild->out();
    EXPECT_EQ(std::string::npos, mChild->err().find("AddressSanitizer")) << mChild->err();
}

// The node's stop (worker command 1) and the request that follows it travel on different pipes: here the
// host's main thread takes a restart (message 12) or an unload before the worker has read the stop. A
// restart waits with the workers admitted until the stop has come in and returned, and only then re-states
// the plug-in; an unload stops the plug-in itself, and the stop that the worker reads afterwards has no
// effect. The plug-in holds every stop until the test has written the worker's.
TEST_F(PluginHostProgramTest, ARequestTakenBeforeTheWorkerReadTheStopNeverReStatesAStartedPlugin) {
    using Call = Vst2HoldControl::Call;
    struct Case {
        char const* what;
        Follow follow;
        std::vector<int32_t> order;
    };
    Case const cases[] = {
        {"restart",
         Follow::RESTART,
         {Call::RESUME, Call::RESUME, Call::IO, Call::START, Call::STOP_BEGIN, Call::STOP_END, Call::SUSPEND,
          Call::RESUME, Call::IO, Call::START}},
        {"unload",
         Follow::UNLOAD,
         {Call::RESUME, Call::RESUME, Call::IO, Call::START, Call::STOP_BEGIN, Call::STOP_END, Call::SUSPEND,
          Call::CLOSE}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        Vst2HoldControlFile control;
        ASSERT_NE(nullptr, control.get());
        ASSERT_NO_FATAL_FAILURE(loadWithWorker());
        ASSERT_NO_FATAL_FAILURE(play(control, c.follow == Follow::RESTART));
        Vst2HoldControl::CallOrder const& order = control->orders[0];
        int32_t const startedCalls = order.count.load();
        control->holdStop.store(1);
        SmartPtr<PluginHostRequest> answered = sendFollowing(c.follow, 41);
        if (c.follow == Follow::RESTART) {
            EXPECT_TRUE(waitUntil([&] {
                return mChild->out().find(WAITING_TO_STOP) != std::string::npos || order.count.load() != startedCalls;
            })) << "the host's main thread waits for the stop:\n"
                << mChild->out();
            workerCommand(1, 1);
            EXPECT_TRUE(waitUntil([&] { return control->stopHeld.load() == 1; })) << "the worker's stop reached it";
        } else {
            // The main thread's own stop.
            EXPECT_TRUE(waitUntil([&] { return control->stopHeld.load() == 1; })) << "the unload stops the plug-in";
            workerCommand(1, 1);
            // Answered once the worker has done with the stop before it.
            EXPECT_EQ(0, process(1)) << "the worker's stop and process find the instance barred";
        }
        control->holdStop.store(0);

        try {
            EXPECT_EQ(1, readAnswer(answered.get())) << "the request's one answer";
            sendByte(PluginHostRequest::PING);
            EXPECT_EQ(1, mMain->getInputStream()->readByte()) << "the host's main thread goes on";
            float* outputs = slotOutputs();
            outputs[0] = 0.0f;
            if (c.follow == Follow::RESTART) {
                workerCommand(0, 1);
                process(1);
                EXPECT_FLOAT_EQ(0.25f, outputs[0]) << "the restarted instance plays";
            } else {
                EXPECT_EQ(0, process(1)) << "the old instance is gone";
            }
            endWorker();
            shutdownHost();
            expectOnlyBatchesUpToTheEnd();
        } catch (base::core::Exception const& e) {
            ADD_FAILURE() << e.getMessage().getStdString();
        }
        EXPECT_EQ(0, mChild->wait()) << mChild->out() << mChild->err();
        EXPECT_EQ(c.order, callOrder(order));
        EXPECT_EQ(0, order.callsDuringStop.load()) << "no call of the plug-in while its stop ran";
        EXPECT_EQ(0, control->effects[0].callsAfterClose.load());
        EXPECT_EQ(std::string::npos, mChild->err().find("AddressSanitizer")) << mChild->err();
        closeHost();
    }
}

// A VST 3 input bus activation (a change of the plug-in's IO state) that comes while the worker's process
// call runs is made once the call has left, and the worker's calls come in again afterwards.
TEST_F(PluginHostProgramTest, AVst3InputBusActivationWaitsUntilTheWorkersProcessCallLeft) {
    using Call = Vst3HoldControl::Call;
    Vst3HoldControlFile control;
    ASSERT_NO_FATAL_FAILURE(startLoggingVst3(control));
    control->holdProcess.store(1);
    sendProcess(1);
    ASSERT_TRUE(waitUntil([&] { return control->processHeld.load() == 1; })) << "the process call reached it";
    SmartPtr<SetAudioInputBusActiveStateRequest> bus(new SetAudioInputBusActiveStateRequest(1, 0, false));
    send(bus.get());
    EXPECT_TRUE(waitUntil([&] {
        return mChild->out().find(WAITING_TO_LEAVE) != std::string::npos || control->callsDuringProcess.load() != 0;
    })) << mChild->out();
    control->holdProcess.store(0);
    readResult();
    sendByte(PluginHostRequest::PING);
    EXPECT_EQ(1, mMain->getInputStream()->readByte()) << "the activation has run";
    process(1);
    EXPECT_EQ(0, control->callsDuringProcess.load()) << "no IO change under the process call";
    std::vector<int32_t> const order = callOrder(*control.get());
    auto const started = std::find(order.begin(), order.end(), Call::SET_PROCESSING);
    EXPECT_EQ(std::vector<int32_t>({Call::SET_PROCESSING, Call::PROCESS_BEGIN, Call::PROCESS_END, Call::ACTIVATE_BUS,
                                    Call::PROCESS_BEGIN, Call::PROCESS_END}),
              std::vector<int32_t>(started, order.end()));
    stopAndShutDown();
}

// A worker's call that comes while a VST 3 input bus activation runs is held off, not refused: the worker
// waits (it spins, runnable, where a refused call would have been answered at once and the worker would
// sleep in its next read) and the call runs once the activation has returned.
TEST_F(PluginHostProgramTest, AWorkersCallThatComesDuringAVst3InputBusActivationWaitsAndRuns) {
    using Call = Vst3HoldControl::Call;
    Vst3HoldControlFile control;
    ASSERT_NO_FATAL_FAILURE(startLoggingVst3(control));
    process(1);
    control->holdActivation.store(1);
    SmartPtr<SetAudioInputBusActiveStateRequest> bus(new SetAudioInputBusActiveStateRequest(1, 0, false));
    send(bus.get());
    ASSERT_TRUE(waitUntil([&] { return control->activationHeld.load() == 1; })) << "the activation reached it";
    sendProcess(1);
    // Runnable for 50 looks in a row: it waits; asleep for 500: it answered and reads again.
    int running = 0;
    int sleeping = 0;
    EXPECT_TRUE(waitUntil([&] {
        char const state = mChild->threadState("audio-1");
        running = state == 'R' ? running + 1 : 0;
        sleeping = state == 'S' ? sleeping + 1 : 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return running >= 50 || sleeping >= 500;
    }));
    EXPECT_GE(running, 50) << "the worker's call waits for the activation";
    control->holdActivation.store(0);
    readResult();
    sendByte(PluginHostRequest::PING);
    EXPECT_EQ(1, mMain->getInputStream()->readByte()) << "the activation has run";
    std::vector<int32_t> const order = callOrder(*control.get());
    // From the test's activation on (the load activates the buses too).
    auto const activated = std::find(order.rbegin(), order.rend(), Call::ACTIVATE_BUS).base() - 1;
    EXPECT_EQ(std::vector<int32_t>({Call::ACTIVATE_BUS, Call::PROCESS_BEGIN, Call::PROCESS_END}),
              std::vector<int32_t>(activated, order.end()))
        << "the call ran after the activation";
    stopAndShutDown();
}

// A shutdown request while the worker's stop runs: the main thread's end of the workers waits for the stop,
// the host ends with status 0, and nothing closes the plug-in under its stop.
TEST_F(PluginHostProgramTest, AShutdownWhileAStopRunsEndsWithStatusZeroAfterTheStopReturned) {
    using Call = Vst2HoldControl::Call;
    Vst2HoldControlFile control;
    ASSERT_NE(nullptr, control.get());
    ASSERT_NO_FATAL_FAILURE(loadWithWorker());
    ASSERT_NO_FATAL_FAILURE(play(control, false));
    ASSERT_NO_FATAL_FAILURE(hold(control, Held::STOP));
    endWorker();
    shutdownHost();
    // The host's reader gives the main thread two seconds for the shutdown: the stop is let go at once.
    EXPECT_TRUE(waitUntil([&] {
        return mChild->out().find("PluginHost: Shutting down audio threads\n") != std::string::npos;
    })) << mChild->out();
    EXPECT_EQ(0, control->orders[0].callsDuringStop.load());
    control->holdStop.store(0);
    EXPECT_EQ(0, mChild->wait()) << mChild->out() << mChild->err();
    EXPECT_EQ(
        std::vector<int32_t>({Call::RESUME, Call::RESUME, Call::IO, Call::START, Call::STOP_BEGIN, Call::STOP_END}),
        callOrder(control->orders[0]));
    EXPECT_EQ(0, control->orders[0].callsDuringStop.load());
    EXPECT_EQ(0, control->effects[0].closes.load());
    EXPECT_EQ(std::string::npos, mChild->err().find("Lost connection on audio thread")) << mChild->err();
    EXPECT_EQ(std::string::npos, mChild->err().find("AddressSanitizer")) << mChild->err();
}

// The engine ends its workers before the shutdown request; a shutdown while a worker waits for its next
// command (no end command, the pipe left open) ends that worker too, and the worker closes its own
// streams after its last answer. The x86-64 build, which the sanitizers of the build see.
TEST_F(PluginHostProgramTest, AShutdownWhileAWorkerWaitsForACommandEndsTheHostWithStatusZero) {
    ASSERT_TRUE(startHost(1, "", HOST64));
    prepareWorker(0);
    SmartPtr<NamedPipe> worker;
    ASSERT_EQ(1, createWithWorker(0, worker, createRequest(1, 11, RECORDER64).get()));
    base::core::OutputStream* out = worker->getOutputStream();
    // Start, then one process command of 64 frames in engine thread 0's slot, answered.
    host_process_test::sendCommand(out, 0, 0, 1);
    host_process_test::sendProcessCommand(out, 0, 1, 64);
    EXPECT_EQ(1, worker->getInputStream()->readInt32());
    shutdownHost();
    EXPECT_EQ(0, mChild->wait(static_cast<int>(testsupport::HANG_SECONDS))) << mChild->out() << mChild->err();
    EXPECT_EQ(std::string::npos, mChild->err().find("Lost connection on audio thread")) << mChild->err();
    EXPECT_THROW(worker->getInputStream()->readByte(), base::core::EOSException) << "the answers' end is closed";
}

} // namespace

TEST_F(PluginHostProgramTest, CheckDpiAwareAnswersThroughItsStatusAndReportsFailures) {
    char pattern[] = "/tmp/quenda-dpi-check-XXXXXX";
    std::string const folder = ::mkdtemp(pattern);
    // The standard comes from the path's ending: "vst3", with or without a dot, is VST 3.
    std::ofstream(folder + "/junk.so") << "not a module";
    std::ofstream(folder + "/junkvst3") << "not a module";
    struct Case {
        std::string path;
        std::string deviceId;
        int status;
        std::string line;
    };
    Case const cases[] = {
        {RECORDER32, "1364349745", 0, ""},
        {folder + "/junk.so", "1", 255, "Exception Thrown:Failed to load VST 2 plug-in " + folder + "/junk.so"},
        {folder + "/junkvst3", "1", 255, "Exception Thrown:Failed to load VST 3 plug-in " + folder + "/junkvst3"},
    };
    for (Case const& c : cases) {
        Child child({HOST32, "check-dpi-aware", c.deviceId, c.path});
        EXPECT_EQ(c.status, child.run()) << c.path << ":\n" << child.out() << child.err();
        std::string const out = child.out();
        EXPECT_EQ(0u, out.find("Checking if " + c.path + " is DPI aware for device with id " + c.deviceId + "...\n"))
            << out;
        EXPECT_NE(std::string::npos, out.find(c.line)) << out;
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

// The engine's own proxy (x86-64) with the i386 program: the replies, the IO state and the audio slot
// cross the two architectures unchanged.
TEST_F(PluginHostProgramTest, TheEnginesProxyRunsAnI386PluginThroughTheSlot) {
    class WaitingHandler : public PluginHostAsyncReplyHandler {
    public:
        void replyCanceled() override { handleError(String("cancelled")); }
        void handleReply(PluginHostReply* reply) override {
            std::lock_guard<std::mutex> guard(lock);
            mReply = reply;
            done.notify_all();
        }
        void handleError(String const& message) override {
            std::lock_guard<std::mutex> guard(lock);
            error = message.getStdString();
            done.notify_all();
        }
        SmartPtr<PluginHostReply> wait() {
            std::unique_lock<std::mutex> guard(lock);
            done.wait_until(guard, testsupport::hangDeadline(), [this] { return mReply || !error.empty(); });
            return mReply;
        }
        std::mutex lock;
        std::condition_variable done;
        SmartPtr<PluginHostReply> mReply;
        std::string error;
    };
    PluginAudioThreadContextManager::init(2, true);
    host_process_test::RecordingManager manager;
    SmartPtr<RemotePluginHostProxy> proxy =
        RemotePluginHostProxy::create(&manager, String(HOST32.c_str()), String("g32"), 48000, 256, false,
                                      static_cast<engine::IoDevice::IoDeviceType>(0), String("Dummy"), String("Dummy"));
    SmartPtr<WaitingHandler> handler(new WaitingHandler);
    int32_t const id = proxy->createPluginInstance(PluginApiType::Vst2, String(RECORDER32.c_str()), String(""),
                                                   String(""), handler.get(), nullptr);
    SmartPtr<PluginHostReply> reply = handler->wait();
    auto* created = dynamic_cast<CreatePluginInstanceReply*>(reply.get());
    ASSERT_NE(nullptr, created) << handler->error;
    ASSERT_NE(nullptr, created->getIOState());
    SmartPtr<PluginAudioContext> context = proxy->createClientAudioContext(id, created->getIOState());
    ASSERT_TRUE(context);
    ASSERT_EQ(2, context->getNumInputChannels());
    ASSERT_EQ(2, context->getNumOutputChannels());
    std::vector<float> got;
    std::thread audio([&] {
        context->beginCallsFromAudioThread(1);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 64; ++i)
                context->getInputChannels()[c][i] = static_cast<float>(c + 1) * 0.125f + static_cast<float>(i) / 256.0f;
        context->doStartProcessing();
        context->doProcessAudio(64, false, true);
        for (int c = 0; c < 2; ++c)
            got.insert(got.end(), context->getOutputChannels()[c], context->getOutputChannels()[c] + 64);
        context->doStopProcessing();
        context->endCallsFromAudioThread();
    });
    audio.join();
    ASSERT_EQ(128u, got.size());
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 64; ++i)
            ASSERT_FLOAT_EQ(static_cast<float>(c + 1) * 0.125f + static_cast<float>(i) / 256.0f,
                            got[static_cast<size_t>(c * 64 + i)])
                << c << " " << i;
    proxy->destroyPluginInstance(id);
    proxy->ping();
    proxy->shutdown();
    EXPECT_EQ(0u, manager.count()) << "no death on the way";
}

// ---- self-tests ---------------------------------------------------------------------------------------

std::string const DPF_PLUGINS32 = QUENDA_DPF_PLUGINS32_DIR;

class PluginHostSelfTestTest : public plugin_host_test::XServerTest {
protected:
    void SetUp() override {
        if (!serverStarted)
            GTEST_SKIP() << "no X server for the host program";
        // The self-test creates the plug-in audio memory and (sandboxed) pipes: under a user of its own.
        mName = std::make_unique<plugin_host_test::PrivateAudioMemoryName>("selftest");
        char pattern[] = "/tmp/quenda-selftest-plugins-XXXXXX";
        mPlugins = ::mkdtemp(pattern);
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(mPlugins, ignored);
        if (mName)
            std::filesystem::remove_all(NamedPipe::getPipeDirectory().getStdString(), ignored);
        mName.reset();
    }

    void addModule(std::string const& module, std::string const& folder = "") {
        std::filesystem::create_directories(mPlugins + "/" + folder);
        std::filesystem::copy(PLUGINS32 + module, mPlugins + "/" + folder + "/" + module,
                              std::filesystem::copy_options::recursive);
    }

    std::unique_ptr<plugin_host_test::PrivateAudioMemoryName> mName;
    std::string mPlugins;
};

TEST_F(PluginHostSelfTestTest, AnEmptyFolderPassesWithNothingInBothActions) {
    std::string const results = "Passed plugins:\n\n\nPassed : 0 Failed: 0 Misbehaving: 0\n";
    for (char const* action : {"test-local", "test"}) {
        Child child({HOST32, action, mPlugins});
        EXPECT_EQ(0, child.run()) << action << ":\n" << child.out() << child.err();
        EXPECT_EQ(results, readFile(child.directory() + "/test-results.txt")) << action;
        EXPECT_NE(std::string::npos, child.out().find(results)) << action << ":\n" << child.out();
    }
}

TEST_F(PluginHostSelfTestTest, EachDeviceOfAModuleIsTestedAndBothActionsAgree) {
    addModule("GainTest.vst3");
    addModule("vst2_shell.so");
    addModule("vst2_recorder_parameters.so", "sub");
    std::vector<std::string> const lines = {"    " + mPlugins + "/GainTest.vst3:7E5700010A0B0C0D0102030405060708\n",
                                            "    " + mPlugins + "/GainTest.vst3:7E5700020A0B0C0D0102030405060708\n",
                                            "    " + mPlugins + "/vst2_shell.so:1000\n",
                                            "    " + mPlugins + "/vst2_shell.so:2000\n",
                                            "    " + mPlugins + "/sub/vst2_recorder_parameters.so:1364349745\n"};
    for (char const* action : {"test-local", "test"}) {
        Child child({HOST32, action, mPlugins});
        EXPECT_EQ(0, child.run()) << action << ":\n" << child.out() << child.err();
        std::string const results = readFile(child.directory() + "/test-results.txt");
        for (std::string const& line : lines)
            EXPECT_NE(std::string::npos, results.find(line)) << action << ": " << line << " in\n" << results;
        EXPECT_NE(std::string::npos, results.find("\n\nPassed : 5 Failed: 0 Misbehaving: 0\n")) << action;
        std::string const out = child.out();
        EXPECT_EQ(2, countOf(out, "Testing plugin " + mPlugins + "/GainTest.vst3\n")) << action;
        EXPECT_EQ(2, countOf(out, "Testing plugin " + mPlugins + "/vst2_shell.so\n")) << action;
        // The recorder has an editor, three programs and plays its half second of audio.
        for (std::string const line : {"Opening plug-in GUI\n", "Plugin GUI is closed\n", "Running test audio engine\n",
                                       "Setting current program number 2\n", "Got reply of type "})
            EXPECT_NE(std::string::npos, out.find(line)) << action << ": " << line;
        EXPECT_TRUE(std::filesystem::exists(child.directory() + "/test-preset.fxb")) << action;
        EXPECT_TRUE(std::filesystem::exists(child.directory() + "/test-preset.vstpreset")) << action;
    }
}

TEST_F(PluginHostSelfTestTest, FailuresAreCountedAndTheOtherPluginsStillRun) {
    addModule("vst2_once.so", "a");
    addModule("vst2_recorder_parameters.so", "b");
    std::filesystem::create_directories(mPlugins + "/c");
    std::ofstream(mPlugins + "/c/junk.so") << "not a module";
    Child child({HOST32, "test-local", mPlugins});
    EXPECT_EQ(2, child.run()) << "the exit status counts the failed plug-ins:\n" << child.out() << child.err();
    std::string const results = readFile(child.directory() + "/test-results.txt");
    EXPECT_NE(std::string::npos, results.find("Passed plugins:\n    " + mPlugins + "/b/vst2_recorder_parameters.so:"))
        << results;
    EXPECT_NE(std::string::npos, results.find("\n\nFailed plugins:\n")) << results;
    EXPECT_NE(std::string::npos, results.find("    " + mPlugins + "/a/vst2_once.so:1366642481\n        "))
        << "a failed creation, under the module's device id:\n"
        << results;
    EXPECT_NE(std::string::npos, results.find("    " + mPlugins + "/c/junk.so:\n        ")) << results;
    EXPECT_NE(std::string::npos, results.find("\n\nPassed : 1 Failed: 2 Misbehaving: 0\n")) << results;
    EXPECT_NE(std::string::npos, child.err().find("Could not test plug-in: ")) << child.err();
}

TEST_F(PluginHostSelfTestTest, TheI386DpfPluginsPassInBothActions) {
    if (!std::filesystem::exists(DPF_PLUGINS32))
        GTEST_SKIP() << "dpf-plugins-vst:i386 could not be fetched into the build tree";
    for (char const* action : {"test-local", "test"}) {
        Child child({HOST32, action, DPF_PLUGINS32});
        EXPECT_EQ(0, child.run()) << action << ":\n" << child.err();
        std::string const results = readFile(child.directory() + "/test-results.txt");
        EXPECT_NE(std::string::npos, results.find(" Failed: 0 Misbehaving: 0\n")) << action << ":\n" << results;
        EXPECT_EQ(std::string::npos, results.find("Passed : 0 ")) << action << ":\n" << results;
    }
}
