// Fixtures of the client tests: the python3 stand-in for the application as a child process, a replica
// model, clients that tell the test when they are logged in, and an in-memory connection whose bytes
// the test feeds. Other protocol tests may include this header to get a client with a replica.
#pragma once

#include "base/core/Assert.h"
#include "base/core/ConditionVariable.h"
#include "base/core/Mutex.h"
#include "base/core/OutputStream.h"
#include "base/core/Semaphore.h"
#include "base/test/HangBound.h"
#include "pindra/client/Client.h"
#include "pindra/client/ClientActions.h"
#include "pindra/client/RemoteServerConnection.h"
#include "pindra/core/CompactBinaryObjectInput.h"
#include "pindra/core/CompactBinaryObjectOutput.h"
#include "pindra/core/DefaultObjectManager.h"
#include "pindra/core/EventDrivenThread.h"
#include "pindra/core/ObjectManagerAction.h"
#include "pindra/core/ObjectManagerListener.h"
#include "pindra/core/User.h"
#include "pindra/core/ReadOptions.h"
#include "pindra/protocol/ProtocolModel.h"
#include "pindra/protocol/test/WireBytes.h"
#include "pindra/core/PropertyDefinition.h"
#include "pindra/core/WriteOptions.h"
#include "pindra/test/TestModule.h"
#include "src/main/model-cpp/requests/test/RequestReplica.h"
#include "src/main/model-cpp/requests/LoginSucceededResponse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace clienttest {

using base::core::SmartPtr;
using base::core::String;

// The repository root, from this header's own path.
// From the build, which names it: __FILE__ is relative when a compiler cache rewrites the paths.
inline std::string repositoryRoot() {
    return QUENDA_SOURCE_ROOT;
}

using protocoltest::encode;
using protocoltest::hex;

// The stand-in application (test/peer/peer.py) running a script; stopped by the destructor even when a
// test fails half-way.
class Peer {
public:
    explicit Peer(std::string const& script) {
        char path[] = "/tmp/client-peer-XXXXXX";
        int fd = mkstemp(path);
        if (fd < 0)
            throw std::runtime_error("mkstemp");
        mScriptPath = path;
        if (write(fd, script.data(), script.size()) != static_cast<ssize_t>(script.size()))
            throw std::runtime_error("write script");
        close(fd);
        int out[2];
        int in[2];
        if (pipe(out) != 0 || pipe(in) != 0)
            throw std::runtime_error("pipe");
        std::string program = repositoryRoot() + "/test/peer/peer.py";
        mPid = fork();
        if (mPid == 0) {
            dup2(out[1], 1);
            dup2(in[0], 0);
            close(out[0]);
            close(out[1]);
            close(in[0]);
            close(in[1]);
            execlp("python3", "python3", program.c_str(), mScriptPath.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        close(in[0]);
        mOutput = fdopen(out[0], "r");
        mInput = in[1];
        std::string first = readLine();
        if (first.rfind("PORT ", 0) != 0)
            throw std::runtime_error("the peer did not start: " + first);
        mPort = static_cast<unsigned int>(std::stoul(first.substr(5)));
    }

    ~Peer() {
        if (mPid > 0) {
            kill(mPid, SIGKILL);
            waitpid(mPid, nullptr, 0);
        }
        if (mOutput)
            fclose(mOutput);
        if (mInput >= 0)
            close(mInput);
        unlink(mScriptPath.c_str());
    }

    unsigned int getPort() const { return mPort; }

    // Lets a "wait_line" step go on.
    void proceed() {
        char newline = '\n';
        if (write(mInput, &newline, 1) != 1)
            ADD_FAILURE() << "cannot write to the peer";
    }

    // The next line of the peer's report, "" at its end.
    std::string readLine() {
        char buffer[4096];
        if (!fgets(buffer, sizeof buffer, mOutput))
            return std::string();
        std::string line = buffer;
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        mLines.push_back(line);
        return line;
    }

    // Reads up to the next line that starts with the word and returns it; "" at the report's end.
    std::string waitFor(std::string const& word) {
        for (std::string line = readLine(); !line.empty(); line = readLine()) {
            if (line.rfind(word + " ", 0) == 0)
                return line;
        }
        return std::string();
    }

    // Reads the report to its end and waits for the peer; the exit status.
    int finish() {
        while (!readLine().empty()) {
        }
        int status = 0;
        waitpid(mPid, &status, 0);
        mPid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Every report line that starts with the word, without it.
    std::vector<std::string> linesOf(std::string const& word) const {
        std::vector<std::string> result;
        for (auto const& line : mLines) {
            if (line.rfind(word + " ", 0) == 0)
                result.push_back(line.substr(word.size() + 1));
        }
        return result;
    }
    std::string report() const {
        std::string text;
        for (auto const& line : mLines)
            text += line + "\n";
        return text;
    }

private:
    std::string mScriptPath;
    pid_t mPid = -1;
    FILE* mOutput = nullptr;
    int mInput = -1;
    unsigned int mPort = 0;
    std::vector<std::string> mLines;
};

// Something to wait for across threads, bounded only so that a broken client fails the test instead of
// hanging it (the bound is no assertion about time).
class Signal {
public:
    void fire() {
        base::core::LockGuard guard(mMutex);
        mFired = true;
        mCondition.notifyAll();
    }
    bool wait(double seconds = testsupport::HANG_SECONDS) {
        base::core::LockGuard guard(mMutex);
        while (!mFired) {
            if (!mCondition.timedWait(guard, seconds) && !mFired)
                return false;
        }
        return true;
    }

private:
    base::core::Mutex mMutex;
    base::core::ConditionVariable mCondition;
    bool mFired = false;
};

// An object manager whose event handling records what an action threw instead of letting it end the
// event thread, so that a test can see a client go on after failed messages.
class RecordingObjectManager : public pindra::core::DefaultObjectManager {
public:
    void runAction(pindra::core::ObjectManagerAction* action) override {
        try {
            DefaultObjectManager::runAction(action);
        } catch (base::core::AssertionFailedException const& e) {
            record(e.getMessage().getStdString());
        } catch (base::core::Exception const& e) {
            record(e.getMessage().getStdString());
        }
    }
    std::vector<std::string> failures() {
        base::core::LockGuard guard(mLock);
        return mFailures;
    }

private:
    void record(std::string const& failure) {
        base::core::LockGuard guard(mLock);
        mFailures.push_back(failure);
    }
    base::core::Mutex mLock;
    std::vector<std::string> mFailures;
};

// Counts the users added to the replica's manager and signals the one the test waits for.
class UserWatcher : public pindra::core::ObjectManagerAdapter {
public:
    explicit UserWatcher(std::string awaited) : mAwaited(std::move(awaited)) {}
    void userAdded(pindra::core::ObjectManager*, pindra::core::User* user) override {
        added.fetch_add(1);
        if (user->getName().getStdString() == mAwaited)
            arrived.fire();
    }
    std::atomic<int> added{0};
    Signal arrived;

private:
    std::string mAwaited;
};

// A client that tells the test when its replica is set up and that can watch users; the subclass
// hooks are the ones the engine's own clients override.
class TestClient : public pindra::client::Client {
public:
    TestClient(pindra::protocol::ServerConnection* connection, pindra::core::Model* model)
        : Client(connection, String(), String(), model) {}

    void init() override {
        if (watcher)
            getObjectManager()->addObjectManagerListener(watcher.get());
        initialised.fire();
    }
    void shutdown() override {
        shutdowns.fetch_add(1);
        Client::shutdown();
    }
    bool shouldUseNamedSemaphoreForResponseQueueCapacity() override { return useNamedSemaphore; }
    String getResponseQueueCapcitySemaphoreName() override {
        return fixedSemaphoreName.isEmpty() ? Client::getResponseQueueCapcitySemaphoreName() : fixedSemaphoreName;
    }
    SmartPtr<pindra::core::ObjectManager> createObjectManager(pindra::core::ModelObject* root,
                                                              pindra::client::ClientUser* user) override {
        SmartPtr<RecordingObjectManager> manager(new RecordingObjectManager);
        manager->init(root);
        manager->addUser(user);
        manager->getThread()->start();
        recording = manager;
        return SmartPtr<pindra::core::ObjectManager>(manager.get());
    }
    // Starts and waits until the login is done and a user of that name has joined, the messages before
    // it applied; with `errors`, what the error stream got meanwhile.
    bool startAndAwaitUser(std::string const& name, std::string* errors = nullptr) {
        watcher = new UserWatcher(name);
        if (errors)
            ::testing::internal::CaptureStderr();
        start();
        bool arrived = initialised.wait() && watcher->arrived.wait();
        if (errors)
            *errors = ::testing::internal::GetCapturedStderr();
        return arrived;
    }

    // Sets up a replica without a login (for tests of applying and sending).
    void installReplicaForTest(pindra::core::ModelObject* root, pindra::client::ClientUser* user) {
        installReplica(root, user);
    }

    // Runs the function on the object-manager thread and waits for it.
    void onManagerThread(std::function<void()> function) {
        pindra::core::FunctionObjectManagerAction action(std::move(function));
        getObjectManager()->exec(&action);
    }

    std::atomic<int> shutdowns{0};
    bool useNamedSemaphore = false;
    String fixedSemaphoreName;
    SmartPtr<UserWatcher> watcher;
    SmartPtr<RecordingObjectManager> recording;
    Signal initialised;
};

// Bytes the test hands to the client's response thread; a read waits for them. onRead sees the position
// of every read before it is served (the thread that reads calls it).
class ScriptedInputStream : public base::core::AbstractInputStream {
public:
    ScriptedInputStream() : AbstractInputStream(nullptr, base::core::BIG) {}

    void push(std::vector<unsigned char> const& bytes) {
        base::core::LockGuard guard(mMutex);
        mBytes.insert(mBytes.end(), bytes.begin(), bytes.end());
        mCondition.notifyAll();
    }
    size_t readBytes(uint8_t* dst, size_t maxCount) override {
        size_t position;
        {
            base::core::LockGuard guard(mMutex);
            position = mPosition;
        }
        if (onRead)
            onRead(position);
        base::core::LockGuard guard(mMutex);
        while (mPosition == mBytes.size() && !mClosed)
            mCondition.wait(guard);
        if (mPosition == mBytes.size())
            throw base::core::ConnectionClosedException();
        size_t count = std::min(maxCount, mBytes.size() - mPosition);
        std::memcpy(dst, mBytes.data() + mPosition, count);
        mPosition += count;
        return count;
    }
    void close() override {
        base::core::LockGuard guard(mMutex);
        mClosed = true;
        mCondition.notifyAll();
    }

    std::function<void(size_t)> onRead;

private:
    base::core::Mutex mMutex;
    base::core::ConditionVariable mCondition;
    std::vector<unsigned char> mBytes;
    size_t mPosition = 0;
    bool mClosed = false;
};

// A server connection over a scripted input and a recorded output; it counts its close() calls.
class ScriptedConnection : public pindra::protocol::ServerConnection {
public:
    ScriptedConnection() : mInput(new ScriptedInputStream) {
        mOutputStream = new base::core::VectorOutputStream(&written);
        initConnection(mInput.get(), mOutputStream.get());
    }
    pindra::io::ObjectInput* getObjectInput() const override { return mObjectInput.get(); }
    pindra::io::ObjectOutput* getObjectOutput() const override { return mObjectOutput.get(); }
    void close() override {
        closeCount.fetch_add(1);
        mInput->close();
    }
    void initConnection(base::core::InputStream* in, base::core::OutputStream* out) override {
        mObjectInput = new pindra::core::CompactBinaryObjectInput(in, pindra::protocol::ProtocolModel::getInstance(),
                                                                  pindra::core::ReadOptions::NON_TRANSIENT_PROPERTIES);
        mObjectOutput = new pindra::core::CompactBinaryObjectOutput(out);
    }
    ScriptedInputStream* input() const { return mInput.get(); }

    // Written by the request thread; read it once the client has stopped.
    std::vector<unsigned char> written;
    std::atomic<int> closeCount{0};

private:
    SmartPtr<ScriptedInputStream> mInput;
    SmartPtr<base::core::OutputStream> mOutputStream;
    SmartPtr<pindra::core::CompactBinaryObjectInput> mObjectInput;
    SmartPtr<pindra::core::CompactBinaryObjectOutput> mObjectOutput;
};

// A track of the test model with the given object id, as the replica's root.
inline SmartPtr<testmodel::Track> makeTrack(int32_t id) {
    testmodel::TrackClass* trackClass = testmodel::TrackClass::getInstance();
    SmartPtr<testmodel::Track> track(static_cast<testmodel::Track*>(trackClass->allocate()));
    track->afterAllocation();
    for (pindra::core::PropertyDefinition* property : trackClass->getPropertyDefinitions())
        property->initWithDefaultInitialValue(track.get());
    trackClass->getCodeAttributeDefinition()->initValue(track.get(), String("T1"));
    trackClass->getFadeAttributeDefinition()->initValue(track.get(), testmodel::Shade::LIGHT);
    track->initId(id);
    return track;
}

// A login reply whose document is a track with id 5.
inline std::vector<unsigned char> loginReply(std::string const& requestSemaphore = "") {
    std::vector<unsigned char> document = encode(makeTrack(5).get(), pindra::core::WriteOptions::ALL_PROPERTIES);
    SmartPtr<pindra::protocol::LoginSucceededResponse> reply = pindra::protocol::LoginSucceededResponse::create(
        document, String("engine"), 3, 8, String(requestSemaphore.c_str()));
    return encode(reply.get());
}

// The replica's model: the process-wide one of the request tests, which holds "test_model" (a module
// can be registered in one model per process only); the protocol model is created once too.
class ClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        pindra::protocol::ProtocolModel::getInstance();
        model = requestreplica::getReplicaModel();
    }
    void TearDown() override {
        if (client) {
            client->stop();
            client = nullptr;
        }
        model = nullptr;
    }

    // A client over a scripted connection; not started.
    TestClient* connectScripted() {
        scripted = new ScriptedConnection;
        client = new TestClient(scripted.get(), model.get());
        return client.get();
    }

    // A client connected to the peer over loopback; not started.
    TestClient* connect(Peer& peer) {
        SmartPtr<pindra::client::RemoteServerConnection> connection =
            pindra::client::RemoteServerConnection::create(String("127.0.0.1"), peer.getPort());
        client = new TestClient(connection.get(), model.get());
        return client.get();
    }

    testmodel::Track* rootTrack() const { return static_cast<testmodel::Track*>(client->getRootObject()); }

    SmartPtr<pindra::core::Model> model;
    SmartPtr<ScriptedConnection> scripted;
    SmartPtr<TestClient> client;
};

// The JSON of a login that the peer accepts with a replica of one track (object id 5).
inline std::string acceptStep(std::string const& extra = "") {
    return R"({"op": "accept", "root": {"id": 5, "pitch_bend_range_up": 2, "name": "Bass", "code": "B1"},
               "user": "engine", "user_id": 3, "users": [["alice", 1], ["bob", 2]])" +
           extra + "}";
}

} // namespace clienttest
