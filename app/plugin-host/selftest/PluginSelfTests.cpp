/*
 * Finds the plug-in modules under a path and tests the devices they list: create an instance,
 * render audio, open its GUI if it has one, save a preset and step through its programs. The
 * caller's thread collects the entries and then runs the host, while a second thread works through
 * them in turn and blocks on one shared reply handler. A further thread per instance renders
 * meanwhile. A proxy provider hides whether requests stay in this process or go to a separate host
 * process. Results are gathered under a lock, printed after the test thread is joined, and the
 * failure count is returned.
 */
#include "app/plugin-host/selftest/PluginSelfTests.h"

#include "base/core/Exception.h"
#include "base/core/FileStreams.h"
#include "base/core/FileSystem.h"
#include "base/core/StandardStreams.h"
#include "base/core/StringBuilder.h"
#include "base/core/Thread.h"
#include "src/main/cpp/plugin/LocalPluginHostProxy.h"
#include "src/main/cpp/plugin/Plugin.h"
#include "src/main/cpp/plugin/PluginAudioContext.h"
#include "src/main/cpp/plugin/PluginAudioThreadContextManager.h"
#include "src/main/cpp/plugin/PluginException.h"
#include "src/main/cpp/plugin/PluginHost.h"
#include "src/main/cpp/plugin/PluginHostReplies.h"
#include "src/main/cpp/plugin/PluginInstanceState.h"
#include "src/main/cpp/plugin/PluginNotifications.h"
#include "src/main/cpp/plugin/RemotePluginHostProxy.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <typeinfo>
#include <vector>

using base::core::FilePath;
using base::core::SmartPtr;
using base::core::String;
using base::core::StringBuilder;

namespace plugin_host_program {

namespace {

// Shared by the in-process test host, the sandboxed host processes and the transport info, so that
// all three agree on how many frames make a second.
constexpr int SAMPLE_RATE = 44100;
constexpr int BLOCK_SIZE = 256;
// Half a second of audio.
constexpr int RENDERED_FRAMES = 22050;

void out(String const& line) {
    base::core::getOut()->writeLine(line);
}

void err(String const& line) {
    base::core::getError()->writeLine(line);
}

void sleepMilliseconds(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// One test to run. A module that lists three devices gives three entries with the same path and
// different device ids.
struct TestEntry {
    String path;
    // Empty when the module lists no device.
    String deviceId;
    PluginApi* api;
};

// All messages recorded for one pair of path and device id, so a plug-in that fails or misbehaves
// several times still shows up as one item in the report.
class PluginErrors : public base::core::Object {
public:
    PluginErrors(String path, String deviceId, PluginApi* api)
        : mPath(std::move(path)), mDeviceId(std::move(deviceId)), mApi(api) {}

    String mPath;
    String mDeviceId;
    PluginApi* mApi;
    std::vector<String> mMessages;
};

// Written by the test run thread and (misbehaviour) the reply thread; printed once both are done.
class TestResults {
public:
    void addFailure(String const& path, String const& deviceId, PluginApi* api, String const& message) {
        std::lock_guard<std::mutex> guard(mLock);
        findPluginErrors(mFailed, path, deviceId, api)->mMessages.push_back(message);
    }
    // Called from the notification listener while a test is in progress. It changes neither the
    // failed nor the passed list, so a plug-in can be reported as both passed and misbehaving.
    void addMisbehaviour(String const& path, String const& deviceId, PluginApi* api, String const& message) {
        std::lock_guard<std::mutex> guard(mLock);
        findPluginErrors(mMisbehaving, path, deviceId, api)->mMessages.push_back(message);
    }
    void addPassed(TestEntry const& entry) {
        std::lock_guard<std::mutex> guard(mLock);
        mPassed.push_back(entry);
    }
    // Counts pairs of path and device id, not messages: two failures recorded for the same device
    // give 1. Misbehaving plug-ins are not included, so they don't affect the value the test run
    // returns.
    int getFailedCount() {
        std::lock_guard<std::mutex> guard(mLock);
        return static_cast<int>(mFailed.size());
    }

    // Holds the lock for the whole report, so the lists and the totals below them describe the
    // same moment. Nothing is consumed, which lets the caller print once to the console and again
    // to a file.
    void print(base::core::OutputStream* stream) {
        std::lock_guard<std::mutex> guard(mLock);
        stream->writeString(String("Passed plugins:\n"));
        for (TestEntry const& entry : mPassed)
            stream->writeLine(String(StringBuilder("    ") + entry.path + ":" + entry.deviceId));
        printErrors(stream, "\n\nFailed plugins:\n", mFailed);
        printErrors(stream, "\n\nMisbehaving plugins:\n", mMisbehaving);
        stream->writeLine(String(StringBuilder("\n\nPassed : ") + static_cast<int>(mPassed.size()) +
                                 " Failed: " + static_cast<int>(mFailed.size()) +
                                 " Misbehaving: " + static_cast<int>(mMisbehaving.size())));
        stream->flush();
    }

private:
    using ErrorList = std::vector<SmartPtr<PluginErrors>>;

    // Takes no lock itself: the callers already hold mLock, and locking a std::mutex twice on one
    // thread is undefined behaviour. A first message for a pair creates its record, later ones
    // append to it. The returned pointer is to the object and not to the vector's slot, so growth
    // of the list doesn't invalidate it.
    static PluginErrors* findPluginErrors(ErrorList& list, String const& path, String const& deviceId, PluginApi* api) {
        for (SmartPtr<PluginErrors> const& errors : list)
            if (errors->mPath == path && errors->mDeviceId == deviceId)
                return errors.get();
        list.emplace_back(new PluginErrors(path, deviceId, api));
        return list.back().get();
    }

    // An empty list prints nothing, not even its heading. The closing line of totals still shows
    // its zero.
    static void printErrors(base::core::OutputStream* stream, char const* heading, ErrorList const& list) {
        if (list.empty())
            return;
        stream->writeString(String(heading));
        for (SmartPtr<PluginErrors> const& errors : list) {
            stream->writeLine(String(StringBuilder("    ") + errors->mPath + ":" + errors->mDeviceId));
            for (String const& message : errors->mMessages)
                stream->writeLine(String(StringBuilder("        ") + message));
        }
    }

    std::mutex mLock;
    ErrorList mFailed;
    ErrorList mMisbehaving;
    std::vector<TestEntry> mPassed;
};

// One outstanding request at a time: the test run thread waits here for what the reply thread (or the
// host's main thread) hands over.
class TestReplyHandler : public PluginHostAsyncReplyHandler {
public:
    // A cancelled request is treated as a failed one, so the waiting thread wakes up with an
    // exception instead of waiting for a reply that won't come.
    void replyCanceled() override { handleError(String("The reply was cancelled")); }
    // The flag is set along with the reply because the reply pointer may itself be null; waiting
    // on the pointer would then never end.
    void handleReply(PluginHostReply* reply) override {
        std::lock_guard<std::mutex> guard(mLock);
        mReply = reply;
        mGotReply = true;
        mChanged.notify_all();
    }
    // Sets mGotReply as well as mFailed, since the waiting thread's condition looks at mGotReply
    // alone.
    void handleError(String const& message) override {
        std::lock_guard<std::mutex> guard(mLock);
        mError = message;
        mGotReply = true;
        mFailed = true;
        mChanged.notify_all();
    }

    // Throws PluginException with the host's text when the request failed.
    SmartPtr<PluginHostReply> waitForReply() {
        out(String("Waiting for reply..."));
        std::unique_lock<std::mutex> guard(mLock);
        // The predicate covers both a reply that arrived before the wait began, in which case this
        // returns at once, and a spurious wake-up, which goes back to waiting.
        mChanged.wait(guard, [this] { return mGotReply; });
        // The flags are cleared under the same lock that guarded the wait. Since one handler
        // serves all requests, a flag left set would let the next wait return at once with the
        // outcome of this request.
        mGotReply = false;
        if (mFailed) {
            mFailed = false;
            throw PluginException(mError);
        }
        // Takes over the reference and clears the member, so the handler doesn't keep an old reply
        // alive or hand it out a second time. The result can be null, which callers have to check.
        SmartPtr<PluginHostReply> reply = mReply;
        mReply = nullptr;
        out(String(StringBuilder("Got reply of type ") + (reply ? typeid(*reply).name() : "none")));
        return reply;
    }

private:
    std::mutex mLock;
    std::condition_variable mChanged;
    SmartPtr<PluginHostReply> mReply;
    bool mGotReply = false;
    bool mFailed = false;
    String mError;
};

// Prints every notification of the tested plug-in; a misbehaviour is also recorded in the results.
class TestingNotificationListener : public PluginNotificationsHandler, public PluginHostNotificationListener {
public:
    TestingNotificationListener(TestEntry entry, TestResults* results) : mEntry(std::move(entry)), mResults(results) {}

    // Passes this object back in as the listener, and the notifications then arrive through the
    // on... methods below.
    void handleNotifications(PluginNotifications* notifications) override { notifications->notify(this); }

    void onUpdateAllParameters(UpdateAllParametersNotification*) override {
        out(String("UpdateAllParameterNotification"));
    }
    void onUpdateParameter(UpdateParameterNotification* n) override { out(n->asString()); }
    void onBeginOrEndEditParameter(BeginOrEndEditParameterNotification* n) override { out(n->asString()); }
    void onPluginWindowMoved(PluginWindowMovedNotification* n) override { out(n->asString()); }
    void onPluginWindowSized(PluginWindowSizedNotification* n) override { out(n->asString()); }
    void onPluginWindowClosed(PluginWindowClosedNotification*) override {
        out(String("PluginWindowClosedNotification"));
    }
    void onPluginModified(PluginModifiedNotification*) override { out(String("PluginModifiedNotification")); }
    void onRequestRestartProcessing(RequestRestartProcessingNotification*) override {
        out(String("RequestRestartProcessingNotification"));
    }
    // Records the reason and lets the test go on: nothing is thrown, and the pass or fail decision
    // is made elsewhere.
    void onPluginMisbehaving(PluginMisbehavingNotification* n) override {
        out(n->asString());
        mResults->addMisbehaviour(mEntry.path, mEntry.deviceId, mEntry.api, n->getReason());
    }
    void onBusNamesChanged(BusNamesChangedNotification* n) override { out(n->asString()); }
    void onUpdateNotAutomatableParameter(UpdateNotAutomatableParameterValueNotification* n) override {
        out(n->asString());
    }
    void onTransportPlayRequest(TransportPlayRequest*) override { out(String("TransportPlayRequest()")); }
    void onCreateParameterContextMenu(CreateParameterContextMenuNotification* n) override { out(n->asString()); }
    void onShowParameterContextMenu(ShowParameterContextMenuNotification* n) override { out(n->asString()); }
    void onInvokeParameterMenuItem(InvokeParameterMenuItemActionNotification* n) override { out(n->asString()); }
    void onSetRemoteControls(SetRemoteControlsNotification*) override { out(String("SetRemoteControlsNotification")); }
    void onSetSelectedRemoteControlsPageIndex(SetSelectedRemoteControlsPageIndexNotification* n) override {
        out(n->asString());
    }

private:
    // A copy, so the listener doesn't depend on the entry it was made from. The results are
    // borrowed and have to outlive it.
    TestEntry mEntry;
    TestResults* mResults;
};

// Logs the death of a host process without recording a failure. The render thread notices a lost
// host separately, by asking its audio context whether it has failed.
class TestRemotePluginHostProxyManager : public RemotePluginHostProxyManager {
public:
    void pluginHostProxyDied(RemotePluginHostProxy*, String const& message, bool onObjectManagerThread) override {
        err(String(StringBuilder("Remote plugin process died ") +
                   (onObjectManagerThread ? "on main thread" : "on a different thread to the main thread") + ": " +
                   message));
    }
};

// Where each plug-in's requests go.
class TestProxyProvider {
public:
    // The calls come in a fixed order for each plug-in: getProxy, then createClientAudioContext
    // once the instance exists, then release. The proxy pointer is borrowed from the provider and
    // must not be used after release.
    virtual ~TestProxyProvider() = default;
    virtual PluginHostProxy* getProxy() = 0;
    virtual SmartPtr<PluginAudioContext> createClientAudioContext(PluginHostProxy* proxy, int32_t instanceId,
                                                                  PluginIOState* ioState) = 0;
    // The plug-in's test is over.
    virtual void release(PluginHostProxy*) {}
};

// One in-process proxy on the test's host, for every plug-in.
class LocalTestProxyProvider : public TestProxyProvider {
public:
    // Main thread: the proxy installs its handler in the host.
    explicit LocalTestProxyProvider(PluginHost* host) : mProxy(new LocalPluginHostProxy(host)) {}
    PluginHostProxy* getProxy() override { return mProxy.get(); }
    SmartPtr<PluginAudioContext> createClientAudioContext(PluginHostProxy*, int32_t instanceId,
                                                          PluginIOState* ioState) override {
        return SmartPtr<PluginAudioContext>(mProxy->createClientAudioContext(instanceId, ioState));
    }

private:
    SmartPtr<LocalPluginHostProxy> mProxy;
};

// A host process of this program for each plug-in, shut down after its test.
class SandboxedTestProxyProvider : public TestProxyProvider {
public:
    explicit SandboxedTestProxyProvider(String programPath) : mProgramPath(std::move(programPath)) {}
    // Starts a new proxy on every call and keeps it in mProxy, so a second call before release
    // would replace the one still in use. The sample rate and block size match those given to the
    // in-process host.
    PluginHostProxy* getProxy() override {
        mProxy = RemotePluginHostProxy::create(mManager.get(), mProgramPath, String("PluginTest"), SAMPLE_RATE,
                                               BLOCK_SIZE, true, static_cast<engine::IoDevice::IoDeviceType>(0),
                                               String("Dummy"), String("Dummy"));
        return mProxy.get();
    }
    SmartPtr<PluginAudioContext> createClientAudioContext(PluginHostProxy*, int32_t instanceId,
                                                          PluginIOState* ioState) override {
        // Uses the stored proxy rather than the argument, so it works only between getProxy and
        // release.
        return mProxy->createClientAudioContext(instanceId, ioState);
    }
    // Tolerates a missing proxy. Clearing the member drops the provider's reference, and the next
    // plug-in gets a proxy of its own.
    void release(PluginHostProxy*) override {
        if (mProxy)
            mProxy->shutdown();
        mProxy = nullptr;
    }

private:
    String mProgramPath;
    SmartPtr<TestRemotePluginHostProxyManager> mManager{new TestRemotePluginHostProxyManager};
    SmartPtr<RemotePluginHostProxy> mProxy;
};

// Drives the instance's audio context the way an engine audio thread would, from slot 0.
class TestAudioThread : public base::core::Thread {
public:
    // Both pointers are borrowed. The flag behind passed is set as the last step of a successful
    // run and otherwise left as it was, so the caller has to start it at false and read it after
    // joining the thread.
    TestAudioThread(PluginAudioContext* context, bool* passed)
        : Thread(String("Test audio thread"), 4), mContext(context), mPassed(passed) {}

    void run() override {
        out(String("Running test audio engine"));
        try {
            // Every group of calls to the context below sits in its own begin and end pair. This
            // first one sets the starting transport and silences the inputs before processing
            // starts.
            mContext->beginCallsFromAudioThread(0);
            PluginTransportInfo* transport = mContext->getTransportInfo();
            if (transport != nullptr) {
                transport->sampleRate = SAMPLE_RATE;
                transport->tempo = 120;
                transport->songPositionInQuarterNotes = 0;
                transport->songPositionInSeconds = 0;
                transport->songPositionInSamples = 0;
                transport->timeSignatureNumerator = 4;
                transport->timeSignatureDenominator = 4;
            }
            // Limits the clearing to what the channel buffers hold: a buffer length of 128 clears
            // 128 samples, one of 512 clears 256, which is all a block uses.
            int const samples = std::min(BLOCK_SIZE, mContext->getBufferLength());
            // A channel pointer may be null, and such a channel is skipped.
            for (int c = 0; c < mContext->getNumInputChannels(); ++c)
                if (float* channel = mContext->getInputChannels()[c])
                    std::fill(channel, channel + samples, 0.0f);
            mContext->endCallsFromAudioThread();

            mContext->beginCallsFromAudioThread(0);
            mContext->doStartProcessing();
            mContext->endCallsFromAudioThread();
            // Integer division leaves out the incomplete last block: 22050 / 256 gives 86 blocks,
            // or 22016 frames. There is no pause between blocks, so rendering takes as long as the
            // plug-in needs, not half a second.
            for (int block = 0; block < RENDERED_FRAMES / BLOCK_SIZE; ++block) {
                mContext->beginCallsFromAudioThread(0);
                mContext->doProcessAudio(BLOCK_SIZE, true, false);
                mContext->endCallsFromAudioThread();
                if (transport != nullptr) {
                    // Moved on after the block, so the first block is processed at sample 0, the
                    // second at 256 and the third at 512.
                    transport->songPositionInSamples += BLOCK_SIZE;
                    // The cast matters because both constants are integers: 256 / 44100 would be 0
                    // and the time would stand still, whereas this adds about 0.0058 seconds per
                    // block.
                    transport->songPositionInSeconds += static_cast<double>(BLOCK_SIZE) / SAMPLE_RATE;
                }
            }
            mContext->beginCallsFromAudioThread(0);
            mContext->doStopProcessing();
            mContext->endCallsFromAudioThread();
            // A context in a host process reports a lost host through its state, not an exception.
            if (mContext->hasFailed())
                throw base::core::IOException(String("Communication lost with plugin host process"));
            *mPassed = true;
        } catch (base::core::IOException const& e) {
            failed(e.getMessage());
        } catch (PluginException const& e) {
            failed(e.getMessage());
        }
    }

    // Not locked, so it is meant to be read after the thread has been joined. Empty unless
    // rendering failed.
    String const& getError() const noexcept { return mError; }

private:
    void failed(String const& message) {
        mContext->endCallsFromAudioThread();
        mError = String(StringBuilder("Error rendering audio: ") + message);
        err(mError);
    }

    PluginAudioContext* mContext;
    bool* mPassed;
    String mError;
};

// Used in two steps: collectTests fills the entries on the caller's thread, then runAll reads them
// on the test thread. The entry list has no lock, so nothing may be collected once runAll has
// started. The host and the provider are borrowed.
class TestRun {
public:
    TestRun(PluginHost* host, TestProxyProvider* provider, FilePath outputDirectory)
        : mHost(host), mProvider(provider), mOutputDirectory(std::move(outputDirectory)) {}

    void collectTests(FilePath const& path) {
        base::core::LocalFileSystem files;
        String const native = base::core::LocalFileSystem::filePathToNative(path);
        // The format is decided from the name alone; null means that no plug-in format claims it.
        PluginApi* api = PluginApi::getForFileName(path.getName());
        // A VST 2 module is a file: a folder named like one (a bundle such as "Synth.vst") is searched.
        if (api != nullptr && api->getApiType() == PluginApiType::Vst2 && files.isDirectory(path))
            api = nullptr;
        if (api != nullptr) {
            try {
                // Loaded here just to list its devices and let go at the end of this block; the
                // test itself creates its instance through the proxy from the path. This goes
                // through the test's own host in sandboxed runs too.
                SmartPtr<Plugin> plugin(api->loadPlugin(mHost, native));
                std::vector<String> ids;
                plugin->listDeviceIds(ids);
                // A module that names no device still gets one test, under the empty id.
                if (ids.empty())
                    mEntries.push_back({native, String(""), api});
                for (String const& id : ids)
                    mEntries.push_back({native, id, api});
            } catch (base::core::Exception const& e) {
                // A module that can't be loaded or listed becomes a failure without a device id,
                // and the search continues with the next path.
                mResults.addFailure(native, String(""), api, e.getMessage());
            }
            // Returns after a failure as well, so a folder recognised as a plug-in is not searched
            // for further modules inside it.
            return;
        }
        // A path that is neither a plug-in nor a folder is passed over without a message.
        if (files.isDirectory(path))
            for (FilePath const& child : files.listChildPaths(path))
                collectTests(child);
    }

    // The shutdown comes after the last entry because the tests need the host, which the caller's
    // thread is running meanwhile. With no entries it is reached straight away.
    void runAll() {
        for (TestEntry const& entry : mEntries)
            testPlugin(entry);
        mHost->shutdown();
    }

    TestResults& getResults() noexcept { return mResults; }

private:
    void testPlugin(TestEntry const& entry) {
        out(String("\n\n--------------------------------------------------------------------\n"));
        out(String(StringBuilder("Testing plugin ") + entry.path));
        SmartPtr<TestAudioThread> audio;
        // Written by the audio thread and read here after the join, which is what makes the plain
        // bool sufficient.
        bool passed = false;
        // Stays null if the provider throws while making the proxy, and the release at the end is
        // then skipped.
        PluginHostProxy* proxy = nullptr;
        try {
            proxy = mProvider->getProxy();
            out(String("Creating plug-in instance"));
            SmartPtr<TestingNotificationListener> listener(new TestingNotificationListener(entry, &mResults));
            // The entry's device: without it a module of several devices would be tried as its default one
            // each time, and a VST 3 module could not be made at all (no class has the empty id).
            int32_t const id = proxy->createPluginInstance(entry.api->getApiType(), entry.path, entry.deviceId,
                                                           String(""), mReplies.get(), listener.get());
            SmartPtr<PluginHostReply> reply = mReplies->waitForReply();
            // Gives null both for a reply of another type and for a null reply, so one check
            // covers the two cases.
            auto* created = dynamic_cast<CreatePluginInstanceReply*>(reply.get());
            if (created == nullptr)
                throw PluginException(String("Unexpected reply to the creation of a plug-in instance"));
            out(String("Successfully created plug-in instance"));
            out(created->asString());

            SmartPtr<PluginAudioContext> context =
                mProvider->createClientAudioContext(proxy, id, created->getIOState());
            if (!context)
                throw PluginException(String("The plug-in instance has no audio context"));
            // From here on audio renders on its own thread while this one opens the GUI, saves a
            // preset and changes programs, so the plug-in can get these requests during
            // processing.
            audio = new TestAudioThread(context.get(), &passed);
            audio->start();

            bool const hasGUI = created->hasGUI();
            if (hasGUI) {
                out(String("Opening plug-in GUI"));
                proxy->openGUI(id, 0, true, String("Test"), false, 0, 0, true, 1024, 1024, 1.0, 0, 0, 0, 0);
                out(String("Plugin GUI is open"));
                sleepMilliseconds(500);
            }
            // The name depends on the format's extension alone, so plug-ins with the same
            // extension write to the same path in the output directory.
            String const preset = base::core::LocalFileSystem::filePathToNative(mOutputDirectory.getSubPath(
                String(StringBuilder("test-preset.") + entry.api->getPresetFileExtension())));
            sleepMilliseconds(100);
            out(String("Saving preset"));
            proxy->savePreset(id, preset, mReplies.get());
            // The reply's content isn't needed, but the wait is: it turns a failed save into an
            // exception, and it leaves the shared handler free for the next request.
            mReplies->waitForReply();
            // An instance that reports no state counts as having no programs, and the loop is
            // skipped. With three programs it selects 0, 1 and 2.
            int const programs =
                created->getState() != nullptr ? static_cast<int>(created->getState()->getPrograms().size()) : 0;
            for (int program = 0; program < programs; ++program) {
                sleepMilliseconds(50);
                out(String(StringBuilder("Setting current program number ") + program));
                proxy->setCurrentProgram(id, program);
            }
            // Rendering has to be over before the instance is destroyed below, and before passed
            // and the error text are read.
            audio->join();
            if (hasGUI) {
                out(String("Closing plug-in GUI"));
                proxy->closeGUI(id);
                out(String("Plugin GUI is closed"));
            }
            out(String("Destroying plug-in instance"));
            proxy->destroyPluginInstance(id);
            proxy->ping();
            out(String("Plugin instance destroyed"));
            if (passed) {
                mResults.addPassed(entry);
                out(String(StringBuilder(entry.path) + " passed!"));
            } else {
                mResults.addFailure(entry.path, entry.deviceId, entry.api,
                                    String(StringBuilder("Error rendering audio :") + audio->getError()));
            }
        } catch (base::core::Exception const& e) {
            err(String(StringBuilder("Could not test plug-in: ") + e.getMessage()));
            mResults.addFailure(entry.path, entry.deviceId, entry.api, e.getMessage());
            if (audio) {
                out(String("Test failed waiting for test audio engine to complete"));
                audio->join();
            }
        }
        // Reached after success and after a caught exception alike, so a sandboxed host process is
        // shut down before the next entry starts its own.
        if (proxy != nullptr)
            mProvider->release(proxy);
    }

    PluginHost* mHost;
    TestProxyProvider* mProvider;
    FilePath mOutputDirectory;
    std::vector<TestEntry> mEntries;
    TestResults mResults;
    // Reference counted: the requests hold it while they wait.
    SmartPtr<TestReplyHandler> mReplies{new TestReplyHandler};
};

// Returns the number of failed path and device pairs, which is 0 when nothing was found to test.
// The report and the presets go to the current directory, not to the one being searched.
int runTests(PluginHost* host, TestProxyProvider* provider, FilePath const& directory) {
    FilePath const outputDirectory = base::core::LocalFileSystem::getCurrentPath();
    TestRun run(host, provider, outputDirectory);
    run.collectTests(directory);
    // The tests need a thread of their own because they block on replies while host->run()
    // occupies this one. The lambda refers to the local run object, which stays valid because the
    // thread is joined before this function returns.
    base::core::LambdaThread thread([&run] { run.runAll(); }, "Test run thread", 4);
    // The thread object lives on the stack, so it is given a count of its own that isn't released
    // here; reference counting must not be what ends its life.
    thread.incrementRefCount();
    thread.start();
    host->run();
    thread.join();

    // Printed after the join, when the test thread can add no more entries.
    run.getResults().print(base::core::getOut());
    SmartPtr<base::core::OutputStream> file = base::core::LocalFileSystem().createOutputStream(
        outputDirectory.getSubPath(String("test-results.txt")), nullptr);
    run.getResults().print(file.get());
    file->close();
    return run.getResults().getFailedCount();
}

// The audio thread context manager is initialised before the host is constructed, and the rate and
// block size are set before any plug-in is loaded.
SmartPtr<PluginHost> createTestHost() {
    PluginAudioThreadContextManager::init(1, true);
    SmartPtr<PluginHost> host(new PluginHost(false));
    host->setSampleRateAndBlockSize(SAMPLE_RATE, BLOCK_SIZE);
    return host;
}

} // namespace

// The provider is declared after the host and so destroyed before it, which matters because its
// proxy was built on a plain pointer to that host.
int runLocalTests(FilePath const& directory) {
    SmartPtr<PluginHost> host = createTestHost();
    LocalTestProxyProvider provider(host.get());
    return runTests(host.get(), &provider, directory);
}

// The in-process host is still needed here: it loads modules to list their devices, and its run
// loop occupies the calling thread while the instances live in separate processes started from
// programPath.
int runSandboxedTests(String const& programPath, FilePath const& directory) {
    SmartPtr<PluginHost> host = createTestHost();
    SandboxedTestProxyProvider provider(programPath);
    return runTests(host.get(), &provider, directory);
}

} // namespace plugin_host_program
