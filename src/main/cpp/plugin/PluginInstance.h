// One loaded plug-in, independent of its plug-in standard: the abstract base of the standards' adapters.
// It lives on the side that runs the plug-in and is registered with the PluginHost under its id.
//
// The base owns what every standard shares: the ordered parameter list and its lookup tables, the IO state
// with its audio context, the lifecycle state, the editor window, the changes a plug-in reports by itself
// (parameter list, values, buses, bus names, latency) and their translation into a restart of processing
// or into notifications, the batching of notifications per main-thread event, the remote-controls builder
// and the debug actions.
//
// Threads: everything runs on the host's main thread except startProcess, stopProcess, doProcess and
// setCurrentProgramOnAudioThread (an audio thread, bracketed by the audio context). The plug-in's edit,
// value, modified and transport-play reports may come from any thread: from another thread they are
// posted to the main thread in actions from a pre-sized pool (a full pool drops the call and counts it),
// and a posted call does nothing once the instance is destroyed. The remote-controls builder takes no
// lock: one description is built from one thread at a time.
// A host process's workers enter the instance for each audio call; destroy and readyToRestartProcessing bar
// them, and a VST 3 bus activation holds them off (their calls wait), and each waits for the call inside (a
// stop has no answer), so nothing closes, suspends, resumes or re-states the plug-in under it; a restart of a
// started instance first waits for its stop, which is on its way on a worker pipe. The main thread waits at
// most WORKER_WAIT_TIMEOUT_MILLISECONDS: past it the plug-in is hung, and the host's handler ends a host
// process (PluginHostProxyHandler::workerCallHung). A host process's watch (PluginHostWatch) ends it sooner,
// once a worker's call has been inside, or waiting for held workers, for WORKER_CALL_TIMEOUT_MILLISECONDS.
// Life: created (0) -> open (1, the adapter's open) <-> processing (2) -> destroyed (3, destroy).
// Readiness starts once the reply to the creation request has been sent; before it notifications are
// dropped, misbehaviour messages and the remote controls wait and follow the reply.
#pragma once

#include "base/core/Char.h"
#include "base/core/Object.h"
#include "base/core/String.h"
#include "src/main/cpp/plugin/PluginIOState.h"
#include "src/main/cpp/plugin/PluginInstanceState.h"
#include "src/main/cpp/plugin/PluginParameterInfo.h"
#include "src/main/cpp/plugin/PluginWindow.h"
#include "src/main/cpp/plugin/RemoteControls.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <pthread.h>
#include <string>
#include <unordered_map>
#include <vector>

class PluginAudioContext;
class PluginHost;
class PluginHostNotification;
class PluginHostProxyHandler;
class PluginHostRequest;
class PluginNativeAudioContext;
struct PluginHostEvent;

struct PluginSize {
    int32_t width = 0;
    int32_t height = 0;
};

class PluginInstance : public base::core::Object {
public:
    enum PluginType : int32_t {
        VST2_PLUGIN = 0,
        VST3_PLUGIN = 1,
    };

    enum State : int32_t {
        CREATED = 0,
        OPEN = 1,
        PROCESSING = 2,
        DESTROYED = 3,
    };

    // The plug-in classes an instance supports.
    enum PluginClass : int32_t {
        EFFECT = 0,
        INSTRUMENT = 1,
        NOTE_EFFECT = 2,
        AUDIO_TO_NOTE_EFFECT = 3,
    };

    // Calls from other threads wait in actions of this many pooled blocks.
    static constexpr int POSTED_CALL_POOL_BLOCKS = 1024;
    static constexpr int SPURIOUS_CHANGE_LIMIT = 10;
    static constexpr int64_t SPURIOUS_CHANGE_WINDOW_MILLISECONDS = 4999;
    // A worker's call into the plug-in (a process call, a start, a stop) that a host process's watch takes for
    // hung, timed from the moment the call came: its wait for workers that the main thread holds off
    // (WorkersHeld) is part of it. The engine's audio thread waits for the process call's answer, also behind a
    // start or stop on the same worker pipe, and the engine takes a device that plays no block for 6 s for one
    // that stopped responding. The host is to end well before that (its end wakes the engine's audio thread),
    // so that the engine reports the host's crash and plays on (a static_assert in the engine program holds it
    // below).
    static constexpr int WORKER_CALL_TIMEOUT_MILLISECONDS = 3000;
    // The main thread's wait for a worker's call to leave, or for a stop that is on its way to come: the
    // engine's bound on a host's start-up pipes (RemotePluginHostProxy::CONNECT_TIMEOUT_MILLISECONDS).
    static constexpr int WORKER_WAIT_TIMEOUT_MILLISECONDS = 10000;

    PluginInstance(PluginHost* host, int id, PluginType type);
    ~PluginInstance() override;

    // The adapters' operations, in slot order.
    virtual int32_t getApi() const = 0;
    // Spelled as the adapters know it.
    virtual bool wasSucessfullyInstanciated() = 0;
    virtual void prepareBeforeGettingInstanceReply() = 0;
    virtual std::vector<int32_t> getSupportPluginClasses() = 0;
    virtual bool hasNoteInput() = 0;
    virtual bool hasNoteOutput() = 0;
    virtual bool wantSysexEvents() = 0;
    virtual bool supportsMPE() = 0;
    virtual bool supportsVST3NoteExpressions() { return false; }
    virtual bool supportsDPIScaling() = 0;
    virtual void setAudioInputBusActiveState(int bus, bool active) = 0;
    virtual base::core::String getProductName() = 0;
    virtual base::core::String getProductVendorName() = 0;
    virtual base::core::String getProductIdentifier() = 0;
    virtual base::core::String getCategory() = 0;
    virtual base::core::String getProductVersion() = 0;
    // Samples.
    virtual int32_t getPluginLatency() = 0;
    virtual void createNativeAudioContext(PluginIOState& ioState) = 0;
    virtual void open() = 0;
    virtual void doDestroy() = 0;
    // Audio thread.
    virtual void startProcess() = 0;
    virtual void stopProcess() = 0;
    virtual int getProgramCount() = 0;
    virtual base::core::String getProgramName(int program) = 0;
    virtual int getCurrentProgram() = 0;
    // Audio thread.
    virtual void setCurrentProgramOnAudioThread(int program, int sampleOffset) = 0;
    virtual void setCurrentProgramOnMainThread(int program) = 0;
    virtual base::core::String getParameterDisplay(PluginParameterInfo* parameter) = 0;
    virtual base::core::String getParameterTextFromNormalizedValue(PluginParameterInfo* parameter, double value) = 0;
    virtual double getParameterNormalizedValue(int index, unsigned id) = 0;
    virtual double getParameterNormalizedValueFromText(PluginParameterInfo* parameter,
                                                       base::core::String const& text) = 0;
    // Audio thread.
    virtual int doProcess(unsigned frames, bool reset, bool realtime) = 0;
    // Null where the plug-in names none.
    virtual base::core::String getKeyName(int channel, int key) = 0;
    virtual bool hasGUI() = 0;
    virtual bool canResizeGUI() { return false; }
    virtual bool checkGUISizeConstraints(int& width, int& height) = 0;
    virtual void setWindowTitle(base::core::String title);
    virtual void setTrackInfo(base::core::String const& /*name*/, int, int, base::core::String const&) {}
    virtual void setHardwareChannelMapping(int, int) {}
    virtual void closeGUI() = 0;
    virtual void onScrollWheel(float delta) = 0;
    virtual void onKeyDown(base::core::Char c, short virtualKey, short modifiers) = 0;
    virtual void onKeyUp(base::core::Char c, short virtualKey, short modifiers) = 0;
    virtual void onFocus(bool focused) = 0;
    virtual bool validateViewSize(PluginSize* size) = 0;
    // Every 40 ms from the host's timer once the instance is ready.
    virtual void idle();
    virtual void guiIdle() {}
    virtual bool needsGuiIdle() { return false; }
    virtual void loadPreset(base::core::String path) = 0;
    virtual void savePreset(base::core::String path) = 0;
    virtual void pluginChangedNormalizedValueOnMainThread(int index, unsigned id, double value);
    virtual void pluginBeginEditParameterOnMainThread(int index, unsigned id);
    virtual void pluginEndEditParameterOnMainThread(int index, unsigned id);
    virtual void invokeDebugAction(base::core::String const& name);
    // VST 2 true, VST 3 false: whether parameters are known by their index alone.
    virtual bool identifiesParametersByIndex() const = 0;
    virtual NotAutomatableParameterValues* getNotAutomatableParameterValues() { return nullptr; }
    virtual void listAudioInputBuses(std::vector<base::core::SmartPtr<PluginAudioBus>>& buses) = 0;
    virtual void listAudioOutputBuses(std::vector<base::core::SmartPtr<PluginAudioBus>>& buses) = 0;
    // Calls createParameter and addParameter for each of the plug-in's parameters.
    virtual void listParameters() = 0;
    virtual void updateParameterMetadata(PluginParameterInfo* parameter) = 0;
    virtual void aboutToRestartProcessing() {}
    virtual void beforeOpeningGui() {}
    virtual void setScalingFactor(double factor) = 0;
    // False when the plug-in gives no size.
    virtual bool getPluginSize(PluginSize& size) = 0;
    virtual void attachPluginWindow() = 0;
    virtual bool resizePlugin(int width, int height) = 0;
    virtual void userResizedWindow(int /*width*/, int /*height*/) {}
    // The clock of the spurious-change detector, milliseconds (a seam for tests).
    virtual int64_t getTimeMillis() const;

    // Life.
    void init();
    // Stops processing when the instance still processes, then doDestroy.
    void destroy();

    // Handler and replies (main thread).
    void setPluginHostProxyHandler(PluginHostProxyHandler* handler);
    PluginHostProxyHandler* getPluginHostProxyHandler() const noexcept { return mHandler; }
    void afterSendingCreatePluginInstanceReply();
    // Flushes the pending notifications; then the state changes, when the request asks for them.
    void beforeSendingReply(PluginHostRequest* request);
    void beforeRunningRequest();
    void afterRunningRequest();
    void readyToRestartProcessing(bool& parametersChanged);
    void updateIOState();
    void processPluginStateChanges();

    // Notifications (main thread).
    void sendNotification(PluginHostNotification* notification);
    void flushNotifications();
    void clearAllUpdateParameterNotifications();
    void sendParameterValuesChangedNotification();
    void sendIOBusNamesChangedNotification();
    void requestRestartProcessing();
    void pluginMisbehaving(base::core::String const& message);
    // Any thread.
    void modified();
    void requestTransportPlay();

    // Change reports from the adapter (any thread; acted on at the next processing of state changes).
    void parameterListChanged() noexcept { mParameterListChanged.store(true, std::memory_order_relaxed); }
    void parameterValuesChanged() noexcept;
    void ioBusesChanged() noexcept;
    void ioBusNamesChanged() noexcept { mIOBusNamesChanged.store(true, std::memory_order_relaxed); }
    void latencyChanged();
    // The change reports waiting for the next processing of state changes, as bits of PendingChange.
    enum PendingChange : int32_t {
        PARAMETER_LIST_CHANGE = 1,
        PARAMETER_VALUES_CHANGE = 2,
        IO_BUSES_CHANGE = 4,
        IO_BUS_NAMES_CHANGE = 8,
        LATENCY_CHANGE = 16,
    };
    int32_t getPendingChanges() const noexcept {
        return (mParameterListChanged.load() ? PARAMETER_LIST_CHANGE : 0) |
               (mParameterValuesChanged.load() ? PARAMETER_VALUES_CHANGE : 0) |
               (mIOBusesChanged.load() ? IO_BUSES_CHANGE : 0) | (mIOBusNamesChanged.load() ? IO_BUS_NAMES_CHANGE : 0) |
               (mLatencyChanged.load() ? LATENCY_CHANGE : 0);
    }
    void startIgnoringUpdatesFromPlugin() noexcept { mIgnoringUpdates = true; }
    void stopIgnoringUpdatesFromPlugin() noexcept { mIgnoringUpdates = false; }
    bool isIgnoringUpdatesFromPlugin() const noexcept { return mIgnoringUpdates; }

    // Parameters (main thread).
    void updateParameterList();
    PluginParameterInfo* createParameter(int index, unsigned id);
    void addParameter(PluginParameterInfo* parameter);
    void setPluginParameterCount(int count) noexcept { mPluginParameterCount = count; }
    int getPluginParameterCount() const noexcept { return mPluginParameterCount; }
    void setParameterMetadata(PluginParameterInfo* parameter, base::core::String name, base::core::String shortName,
                              base::core::String group, base::core::String units, bool isReadOnly, bool isAutomatable,
                              bool isToggle, bool isStepped, int integerMinimum, int integerMaximum,
                              double defaultValue);
    int getParameterCount() const noexcept { return static_cast<int>(mParameters.size()); }
    PluginParameterInfo* getParameterAt(int position) const noexcept;
    PluginParameterInfo* getParameterWithPluginParamIndex(int index) const noexcept;
    PluginParameterInfo* getParameterWithId(unsigned id) const;
    std::vector<base::core::SmartPtr<PluginParameterInfo>> const& getParameters() const noexcept { return mParameters; }
    bool isRebuildingParameterList() const noexcept { return mRebuildingParameterList; }

    // Edits the plug-in reports (any thread).
    void pluginBeginEditParameter(int index, unsigned id);
    void pluginEndEditParameter(int index, unsigned id);
    void pluginChangedNormalizedValue(int index, unsigned id, double value);
    void pluginBeginGroupedParameterEdit() {}
    void pluginEndGroupedParameterEdit() {}

    // The editor (main thread).
    void openGUI(unsigned parentWindow, bool activate, base::core::String const& title, bool hasPosition, int x, int y,
                 bool hasSize, int width, int height, double scaleFactor, int areaX, int areaY, int areaWidth,
                 int areaHeight);
    void showGUI();
    void hideGUI();
    // The plug-in asks for a new size.
    void resizeWindow(int width, int height);
    void windowMoved(int x, int y);
    void windowResized(int width, int height);
    void windowClosed();
    bool areWindowCoordinatesInPhysicalPixels() const noexcept { return true; }
    void physicalPixelToLogical(int&, int&) const noexcept {}
    void logicalPixelToPhysical(int&, int&) const noexcept {}
    PluginWindow* getWindow() const noexcept { return mWindow.get(); }
    void setWindow(std::unique_ptr<PluginWindow> window) { mWindow = std::move(window); }
    // Deletes the editor window (which sends the closed notification).
    void deleteWindow();
    bool isGUIHidden() const noexcept { return mGUIHidden; }
    bool isGUIShowing() const noexcept { return mGUIShowing; }

    // Remote controls (the builder from any thread, one description at a time).
    void beginRemoteControls();
    void beginRemoteControlsPageGroup(base::core::String const&) {}
    void endRemoteControlsPageGroup() {}
    void beginRemoteControlsPage(base::core::String const& name);
    void addRemoteControlPageTag(base::core::String const& tag);
    void addRemoteControl(unsigned slot, unsigned parameterId);
    void setRemoteControlName(base::core::String const& name);
    void endRemoteControlsPage() {}
    void endRemoteControls();
    // Main thread.
    void sendRemoteControls(RemoteControls* controls);
    void setSelectedRemoteControlsPageIndex(unsigned pageIndex);
    void simulateAddRemoteControls(int perPage);

    // Audio side.
    PluginAudioContext* getAudioContext() const noexcept { return mAudioContext.get(); }
    PluginNativeAudioContext* getNativeAudioContext() const noexcept;
    PluginIOState* getIOState() const noexcept { return mIOState.get(); }
    PluginHostEvent* getInputEvent(int index) const noexcept;
    int getNumInputEvents() const noexcept;
    // Debug and test builds: "simulate-audio-crash" ends the process at the next audio call.
    void checkSimulatedAudioCrash() const noexcept;

    // Text from plug-ins: UTF-8, else Latin-1, else empty; at most maxBytes, up to the first zero.
    static base::core::String parseStringDataAsUtf8OrLatin1(char const* data, int maxBytes);

    // Readiness starts once the reply to the creation request has been sent and does not end.
    bool isReady() const noexcept { return mReady; }

    PluginHost* getPluginHost() const noexcept { return mHost; }
    int getId() const noexcept { return mId; }
    PluginType getPluginType() const noexcept { return mType; }
    State getState() const noexcept { return mState.load(std::memory_order_acquire); }
    void setState(State state) noexcept { mState.store(state, std::memory_order_release); }
    bool isBeingDestroyed() const noexcept { return mBeingDestroyed; }
    void markAsBeingDestroyed() noexcept { mBeingDestroyed = true; }
    bool isInitialised() const noexcept { return mInitialised; }
    bool hasUHeQuirk() const noexcept { return mUHeQuirk; }
    bool hasAcquaQuirk() const noexcept { return mAcquaQuirk; }
    bool isRestartRequested() const noexcept { return mRestartRequested; }

    // A worker thread's call into the instance. tryEnterFromWorker (any thread, under the registry's lock, see
    // PluginHost::enterPluginInstance) is false while the workers are barred; leaveFromWorker ends the call.
    // `held` (when given) is set when the main thread holds the workers off for a moment (WorkersHeld): the
    // call is to come again, with `waited` true, and waits meanwhile as a worker call that the watch sees (the
    // engine's audio thread waits through it); a call that waited is counted once, as it first came.
    bool tryEnterFromWorker(bool* held = nullptr, bool waited = false) noexcept;
    void leaveFromWorker() noexcept;
    // The watch's thread (PluginHostWatch), at each of its ticks: true when a worker call is still inside, or
    // still waiting for held workers, past WORKER_CALL_TIMEOUT_MILLISECONDS, with no other call entered since (a
    // busy plug-in whose calls follow one another is in a new one at each tick).
    bool watchWorkerCalls(std::chrono::steady_clock::time_point now) noexcept;
    // The misbehaviour line of a call that did not return within `milliseconds` on the plug-in's `thread`
    // ("audio" or "main"). Any thread.
    void writeHungCallLine(char const* thread, int milliseconds) const;
    // How that line names the plug-in: its vendor, a space, its product (UTF-8, taken by init). Any thread.
    std::string const& getMisbehaviourName() const noexcept { return mMisbehaviourName; }
    // Main thread: no worker enters from now on; returns once no worker is inside. A call that stays inside
    // beyond the bound is a hung plug-in (see hungWorkerCall).
    void barWorkers();
    void admitWorkers() noexcept;

    // The thread that is inside an audio call, recorded by whoever makes the call.
    void setAudioThread(pthread_t thread) noexcept {
        mAudioThread.store(thread, std::memory_order_release);
        mHasAudioThread.store(true, std::memory_order_release);
    }
    void clearAudioThread() noexcept { mHasAudioThread.store(false, std::memory_order_release); }
    bool isAudioThread() const noexcept;
    bool isMainThread() const noexcept;
    bool isProcessingEventOnMainThread() const noexcept;

    // Calls from other threads dropped for want of a pooled action, process-wide.
    static uint64_t getDroppedPostedCallCount() noexcept;

private:
    class PostedCall;
    enum class Call : int32_t;

    void post(Call call, int index, unsigned id, double value);
    void runPostedCall(Call call, int index, unsigned id, double value);
    void installIOState(PluginIOState* state);
    void clearAudioContexts();
    void countSpuriousChange(PluginIOState const* oldState, PluginIOState const* newState);
    using WorkerDeadline = std::chrono::steady_clock::time_point;
    static WorkerDeadline workerCallDeadline() noexcept;
    int32_t workerCallsInside() const noexcept { return mWorkerCalls.load(std::memory_order_acquire) & ~WORKER_FLAGS; }
    void writeWaitingForWorkerLine(char const* what) const;
    // Main thread: until `done` holds; past the deadline the plug-in is hung (hungWorkerCall). Where that
    // returns (the engine's own host), the wait for a call inside goes on without a bound, and any other
    // wait (for a stop to come) ends.
    template <typename Done>
    void waitForWorkers(WorkerDeadline deadline, bool callInside, Done const& done);
    // Main thread: `flag` (WORKERS_BARRED or WORKERS_HELD) added, then the wait until no worker call is
    // inside; `lineWritten`: the waiting line is out already.
    void shutOutWorkers(int32_t flag, WorkerDeadline deadline, bool lineWritten);
    // The misbehaviour line of a wait for the workers that did not end in time, then the handler's
    // workerCallHung.
    void hungWorkerCall();

protected:
    // Main thread: the workers held off for a scope, for a change of the plug-in's IO that no call may run
    // under. The scope begins once the call inside has left (within the bound); a worker's call that comes
    // meanwhile waits until it ends, so that no command is dropped, and the wait counts as that call for a host
    // process's watch: a scope that holds a waiting call past WORKER_CALL_TIMEOUT_MILLISECONDS ends the host.
    class WorkersHeld {
    public:
        explicit WorkersHeld(PluginInstance& instance);
        ~WorkersHeld();
        WorkersHeld(WorkersHeld const&) = delete;
        WorkersHeld& operator=(WorkersHeld const&) = delete;

    private:
        PluginInstance& mInstance;
    };

private:
    int32_t getParameterListPosition(uint32_t parameterId) const;

    PluginHost* mHost;
    int mId;
    PluginType mType;
    PluginHostProxyHandler* mHandler = nullptr;

    std::atomic<State> mState{CREATED};
    // The worker calls inside the instance, with WORKERS_BARRED added while they are barred.
    static constexpr int32_t WORKERS_BARRED = 1 << 30;
    // Added while the main thread holds the workers off (WorkersHeld).
    static constexpr int32_t WORKERS_HELD = 1 << 29;
    // Added, only while WORKERS_HELD is, once a worker's call waits for the hold's end; taken with it.
    static constexpr int32_t WORKER_WAITING = 1 << 28;
    static constexpr int32_t WORKER_FLAGS = WORKERS_BARRED | WORKERS_HELD | WORKER_WAITING;
    std::atomic<int32_t> mWorkerCalls{0};
    // Worker calls entered so far, and the watch's view of the one inside (watchWorkerCalls, the watch's
    // thread only).
    std::atomic<uint32_t> mWorkerEntries{0};
    bool mWatchingWorkerCall = false;
    uint32_t mWatchedWorkerEntries = 0;
    std::chrono::steady_clock::time_point mWatchedWorkerDeadline{};
    bool mBeingDestroyed = false;
    bool mInitialised = false;

    base::core::SmartPtr<PluginAudioContext> mAudioContext;
    std::atomic<pthread_t> mAudioThread{};
    std::atomic<bool> mHasAudioThread{false};
    base::core::SmartPtr<PluginIOState> mIOState;

    std::vector<base::core::SmartPtr<PluginParameterInfo>> mParameters;
    std::vector<PluginParameterInfo*> mIndexTable;
    std::unordered_map<unsigned, PluginParameterInfo*> mIdMap;
    int mPluginParameterCount = 0;
    bool mRebuildingParameterList = false;

    // Single bytes written by adapter callbacks on any thread, read on the main thread.
    std::atomic<bool> mParameterListChanged{false};
    std::atomic<bool> mParameterValuesChanged{false};
    std::atomic<bool> mIOBusesChanged{false};
    std::atomic<bool> mIOBusNamesChanged{false};
    std::atomic<bool> mLatencyChanged{false};
    bool mRestartRequested = false;
    bool mProcessingStateChanges = false;

    int32_t mSpuriousChangeCount = 0;
    int64_t mFirstSpuriousChangeTime = 0;
    std::atomic<bool> mIgnoreBusAndLatencyChanges{false};

    bool mReportedNestedBeginEdit = false;
    bool mReportedEndEditWithoutBegin = false;
    std::atomic<bool> mIgnoringUpdates{false};

    bool mReady = false;
    std::vector<base::core::String> mPendingMisbehaviour;
    base::core::SmartPtr<RemoteControls> mPendingRemoteControls;
    std::vector<base::core::SmartPtr<PluginHostNotification>> mPendingNotifications;

    std::unique_ptr<PluginWindow> mWindow;
    bool mGUIHidden = false;
    bool mGUIShowing = false;
    bool mResizingOnPluginRequest = false;

    bool mUHeQuirk = false;
    bool mAcquaQuirk = false;
    // Taken by init, for the line of a hung call: a plug-in whose audio call hangs is not asked again.
    base::core::String mVendorName;
    base::core::String mProductName;
    std::string mMisbehaviourName = " ";

    bool mReverseParameters = false;
    int32_t mLeadingParametersToDrop = 0;
    std::atomic<bool> mIgnoreBeginAndEndEdits{false};
    std::atomic<bool> mSimulatedAudioCrash{false};

    base::core::SmartPtr<RemoteControls> mBuildingRemoteControls;
    base::core::SmartPtr<RemoteControlsPage> mCurrentRemoteControlsPage;
    base::core::SmartPtr<RemoteControl> mCurrentRemoteControl;
};
