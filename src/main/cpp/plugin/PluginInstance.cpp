#include "src/main/cpp/plugin/PluginInstance.h"

#include "src/main/cpp/plugin/PluginAudioContext.h"
#include "src/main/cpp/plugin/PluginHost.h"
#include "src/main/cpp/plugin/PluginHostRequests.h"
#include "src/main/cpp/plugin/PluginHostWatch.h"
#include "src/main/cpp/plugin/PluginNotifications.h"
#include "src/main/cpp/plugin/RemotePluginHostProxy.h"
#include "src/main/cpp/plugin/XcbPluginWindow.h"

#include "base/core/StandardStreams.h"
#include "base/core/StringBuilder.h"
#include "base/core/TemporaryAllocator.h"
#include "base/core/TextEncoding.h"
#include "base/core/Thread.h"
#include "base/core/Time.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

using base::core::SmartPtr;
using base::core::String;
using base::core::StringBuilder;

enum class PluginInstance::Call : int32_t {
    BEGIN_EDIT,
    END_EDIT,
    CHANGED_VALUE,
    MODIFIED,
    TRANSPORT_PLAY,
};

namespace {

constexpr size_t POSTED_CALL_BLOCK_SIZE = 64;

// Set up during static initialisation, so that no audio thread ever builds it.
base::core::TemporaryAllocator postedCallPool(PluginInstance::POSTED_CALL_POOL_BLOCKS, POSTED_CALL_BLOCK_SIZE);
std::atomic<int32_t> postedCallsInUse{0};
std::atomic<uint64_t> droppedPostedCalls{0};

} // namespace

// A plug-in's call from a thread other than the main thread, on its way there. Its memory comes from a
// pre-sized pool, so that posting from an audio thread allocates nothing.
class PluginInstance::PostedCall : public PluginHostAction {
public:
    PostedCall(PluginInstance* instance, Call call, int index, unsigned id, double value)
        : mInstance(instance), mCall(call), mIndex(index), mId(id), mValue(value) {}

    // Null when the pool has no block left.
    static PostedCall* create(PluginInstance* instance, Call call, int index, unsigned id, double value) {
        if (postedCallsInUse.fetch_add(1, std::memory_order_acq_rel) >= POSTED_CALL_POOL_BLOCKS) {
            postedCallsInUse.fetch_sub(1, std::memory_order_acq_rel);
            return nullptr;
        }
        void* block = postedCallPool.allocateBlock();
        if (!postedCallPool.contains(block)) {
            // A search that raced past every free bit: never keep a heap block here.
            postedCallPool.releaseBlock(block);
            postedCallsInUse.fetch_sub(1, std::memory_order_acq_rel);
            return nullptr;
        }
        return new (block) PostedCall(instance, call, index, id, value);
    }

    static void checkSize() {
        static_assert(sizeof(PostedCall) <= POSTED_CALL_BLOCK_SIZE, "a posted call fits its pool block");
    }

    void run() override {
        if (mInstance->getState() == DESTROYED || mInstance->isBeingDestroyed())
            return;
        // A call the plug-in posted from another thread, part of what it does in its window.
        MainThreadCallWatch const watch(mInstance->getPluginHost(), mInstance.get(), PluginHostWatch::Bound::USER_CALL);
        mInstance->runPostedCall(mCall, mIndex, mId, mValue);
    }

    void deleteObject() const override {
        auto* self = const_cast<PostedCall*>(this);
        self->~PostedCall();
        postedCallPool.releaseBlock(self);
        postedCallsInUse.fetch_sub(1, std::memory_order_acq_rel);
    }

private:
    SmartPtr<PluginInstance> mInstance;
    Call mCall;
    int mIndex;
    unsigned mId;
    double mValue;
};

PluginInstance::PluginInstance(PluginHost* host, int id, PluginType type) : mHost(host), mId(id), mType(type) {}

PluginInstance::~PluginInstance() {
    // The window's destruction reports the closing; a dying instance sends nothing more.
    mHandler = nullptr;
    mWindow.reset();
}

PluginWindow::~PluginWindow() {
    mInstance.windowClosed();
}

uint64_t PluginInstance::getDroppedPostedCallCount() noexcept {
    return droppedPostedCalls.load(std::memory_order_relaxed);
}

int64_t PluginInstance::getTimeMillis() const {
    return base::core::currentTimeMillis();
}

void PluginInstance::init() {
    mInitialised = true;
    String vendor = getProductVendorName();
    mUHeQuirk = vendor.compareToIgnoreCase("u-he") == 0;
    mAcquaQuirk = vendor.compareToIgnoreCase("Acqua") == 0;
    mVendorName = vendor;
    mProductName = getProductName();
    mMisbehaviourName = String(StringBuilder(mVendorName) + " " + mProductName).getStdString();
}

bool PluginInstance::tryEnterFromWorker(bool* held, bool waited) noexcept {
    // Counted first and released with the entry (or the waiting mark), so that the watch, which sees the call
    // inside or waiting, also sees that it is a new one. A call that waited is the one counted then: its wait
    // and what follows it are timed as one call.
    if (!waited)
        mWorkerEntries.fetch_add(1, std::memory_order_relaxed);
    int32_t calls = mWorkerCalls.load(std::memory_order_relaxed);
    for (;;) {
        if ((calls & WORKERS_BARRED) != 0)
            return false;
        if ((calls & WORKERS_HELD) != 0) {
            if (held == nullptr)
                return false;
            // Marked only while the hold lasts: the hold's end takes the mark with it.
            if ((calls & WORKER_WAITING) != 0 ||
                mWorkerCalls.compare_exchange_weak(calls, calls | WORKER_WAITING, std::memory_order_release,
                                                   std::memory_order_relaxed)) {
                *held = true;
                return false;
            }
            continue;
        }
        if (mWorkerCalls.compare_exchange_weak(calls, calls + 1, std::memory_order_acq_rel, std::memory_order_relaxed))
            return true;
    }
}

void PluginInstance::leaveFromWorker() noexcept {
    mWorkerCalls.fetch_sub(1, std::memory_order_release);
}

namespace {

// Lets barred workers in again at the end of a scope, also when an exception passes.
class WorkersAdmittedAtEnd {
public:
    explicit WorkersAdmittedAtEnd(PluginInstance& instance) : mInstance(instance) {}
    ~WorkersAdmittedAtEnd() { mInstance.admitWorkers(); }
    WorkersAdmittedAtEnd(WorkersAdmittedAtEnd const&) = delete;
    WorkersAdmittedAtEnd& operator=(WorkersAdmittedAtEnd const&) = delete;

private:
    PluginInstance& mInstance;
};

} // namespace

static_assert(PluginInstance::WORKER_WAIT_TIMEOUT_MILLISECONDS == RemotePluginHostProxy::CONNECT_TIMEOUT_MILLISECONDS,
              "a wait for a worker's call has the engine's bound on a host's start-up");
static_assert(PluginInstance::WORKER_CALL_TIMEOUT_MILLISECONDS < PluginInstance::WORKER_WAIT_TIMEOUT_MILLISECONDS,
              "a host process's watch ends a hung worker's call before the main thread's wait for it gives up");

PluginInstance::WorkerDeadline PluginInstance::workerCallDeadline() noexcept {
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(WORKER_WAIT_TIMEOUT_MILLISECONDS);
}

void PluginInstance::writeWaitingForWorkerLine(char const* what) const {
    base::core::getOut()->writeLine(
        String(StringBuilder("PluginHost: Waiting for the audio thread to ") + what + " plugin with id " + mId));
}

template <typename Done>
void PluginInstance::waitForWorkers(WorkerDeadline deadline, bool callInside, Done const& done) {
    // A wait with a bound of its own, in which the main thread makes no call into the plug-in; the watch
    // takes up the main thread's call again, timed anew, when it is over.
    MainThreadCallWatch const unwatched(mHost, nullptr, PluginHostWatch::NO_BOUND);
    bool bounded = true;
    while (!done()) {
        if (bounded && std::chrono::steady_clock::now() >= deadline) {
            hungWorkerCall();
            if (!callInside)
                return;
            bounded = false;
        }
        base::core::Thread::sleepFor(0.0002);
    }
}

void PluginInstance::writeHungCallLine(char const* thread, int milliseconds) const {
    base::core::getError()->writeLine(String(StringBuilder(mMisbehaviourName.c_str()) +
                                             " is misbehaving: The call on its " + thread +
                                             " thread did not return within " + milliseconds / 1000 + " seconds"));
}

void PluginInstance::hungWorkerCall() {
    writeHungCallLine("audio", WORKER_WAIT_TIMEOUT_MILLISECONDS);
    PluginHostProxyHandler* handler = mHandler;
    if (handler == nullptr && mHost != nullptr)
        handler = mHost->getPluginHostProxyHandler();
    // A host process ends here, as a crash would; the engine's own host has no worker calls to wait for.
    if (handler != nullptr)
        handler->workerCallHung();
}

void PluginInstance::barWorkers() {
    shutOutWorkers(WORKERS_BARRED, workerCallDeadline(), false);
}

void PluginInstance::shutOutWorkers(int32_t flag, WorkerDeadline deadline, bool lineWritten) {
    int32_t calls = mWorkerCalls.fetch_or(flag, std::memory_order_acquire) & ~WORKER_FLAGS;
    if (calls == 0)
        return;
    if (!lineWritten)
        writeWaitingForWorkerLine("leave");
    waitForWorkers(deadline, true, [this] { return workerCallsInside() == 0; });
}

void PluginInstance::admitWorkers() noexcept {
    mWorkerCalls.fetch_and(~WORKERS_BARRED, std::memory_order_release);
}

void PluginInstance::destroy() {
    markAsBeingDestroyed();
    // For good: a worker that comes later finds the instance barred, or no longer registered.
    barWorkers();
    if (getState() == PROCESSING) {
        // The engine's stop had not reached the plug-in: it stops here, a call of the main thread's that a host
        // process's watch bounds as any other.
        checkSimulatedAudioCrash();
        setAudioThread(pthread_self());
        stopProcess();
        setState(OPEN);
        clearAudioThread();
        mAudioContext = nullptr;
    }
    doDestroy();
    setState(DESTROYED);
}

PluginInstance::WorkersHeld::WorkersHeld(PluginInstance& instance) : mInstance(instance) {
    mInstance.shutOutWorkers(WORKERS_HELD, workerCallDeadline(), false);
}

PluginInstance::WorkersHeld::~WorkersHeld() {
    mInstance.mWorkerCalls.fetch_and(~(WORKERS_HELD | WORKER_WAITING), std::memory_order_release);
}

void PluginInstance::setWindowTitle(String title) {
    if (mWindow)
        mWindow->setTitle(title);
}

bool PluginInstance::watchWorkerCalls(std::chrono::steady_clock::time_point now) noexcept {
    // A call waiting for held workers holds the engine's audio thread as one inside does.
    int32_t const calls = mWorkerCalls.load(std::memory_order_acquire);
    if ((calls & ~WORKER_FLAGS) == 0 && (calls & WORKER_WAITING) == 0) {
        mWatchingWorkerCall = false;
        return false;
    }
    // A call cannot leave and another come in without a new entry: the same count means the same call.
    uint32_t const entries = mWorkerEntries.load(std::memory_order_relaxed);
    if (!mWatchingWorkerCall || entries != mWatchedWorkerEntries) {
        mWatchingWorkerCall = true;
        mWatchedWorkerEntries = entries;
        mWatchedWorkerDeadline = now + std::chrono::milliseconds(WORKER_CALL_TIMEOUT_MILLISECONDS);
        return false;
    }
    if (now < mWatchedWorkerDeadline)
        return false;
    mWatchingWorkerCall = false;
    return true;
}

void PluginInstance::idle() {
    if (mHandler != nullptr)
        processPluginStateChanges();
    if (needsGuiIdle())
        guiIdle();
}

// ---- handler and replies

void PluginInstance::setPluginHostProxyHandler(PluginHostProxyHandler* handler) {
    if (mParameterListChanged.load() || mIOBusesChanged.load() || mLatencyChanged.load()) {
        base::core::getOut()->writeLine("PluginHost: Plugin needs to restart processing during initialization");
        aboutToRestartProcessing();
    }
    updateParameterList();
    mHandler = handler;
    installIOState(new PluginIOState(this));
    mLatencyChanged = false;
    mIOBusesChanged = false;
    mIOBusNamesChanged = false;
    mParameterListChanged = false;
    mParameterValuesChanged = false;
}

void PluginInstance::installIOState(PluginIOState* state) {
    mIOState = state;
    mAudioContext = state != nullptr ? state->getAudioContext() : nullptr;
}

void PluginInstance::clearAudioContexts() {
    mAudioContext = nullptr;
}

void PluginInstance::updateIOState() {
    installIOState(new PluginIOState(this));
}

PluginNativeAudioContext* PluginInstance::getNativeAudioContext() const noexcept {
    return mAudioContext ? mAudioContext->getNativeAudioContext() : nullptr;
}

void PluginInstance::afterSendingCreatePluginInstanceReply() {
    mReady = true;
    std::vector<String> messages;
    messages.swap(mPendingMisbehaviour);
    for (String const& message : messages)
        sendNotification(new PluginMisbehavingNotification(message));
    SmartPtr<RemoteControls> controls = std::move(mPendingRemoteControls);
    if (!controls)
        controls = new RemoteControls();
    sendRemoteControls(controls.get());
}

void PluginInstance::beforeSendingReply(PluginHostRequest* request) {
    flushNotifications();
    if (mProcessingStateChanges)
        return;
    auto* instanceRequest = dynamic_cast<PluginInstanceRequest*>(request);
    if (instanceRequest == nullptr || instanceRequest->processesStateChangesBeforeReply())
        processPluginStateChanges();
}

void PluginInstance::beforeRunningRequest() {
    processPluginStateChanges();
}

void PluginInstance::afterRunningRequest() {
    processPluginStateChanges();
}

namespace {

// Sets a flag for a scope and puts back its earlier value, also when an exception passes.
class FlagScope {
public:
    explicit FlagScope(bool& flag) : mFlag(flag), mEarlier(flag) { mFlag = true; }
    ~FlagScope() { mFlag = mEarlier; }
    FlagScope(FlagScope const&) = delete;
    FlagScope& operator=(FlagScope const&) = delete;

private:
    bool& mFlag;
    bool mEarlier;
};

} // namespace

void PluginInstance::processPluginStateChanges() {
    if (mProcessingStateChanges || mRestartRequested)
        return;
    FlagScope guard(mProcessingStateChanges);
    bool list = mParameterListChanged.load();
    bool values = mParameterValuesChanged.load();
    bool buses = mIOBusesChanged.load();
    bool names = mIOBusNamesChanged.load();
    bool latency = mLatencyChanged.load();
    bool tracing = mHost != nullptr && mHost->isTracing();
    if (!list && !values && !buses && !names) {
        if (!latency)
            return;
        if (!tracing) {
            requestRestartProcessing();
            return;
        }
    }
    if (tracing) {
        StringBuilder line("PluginHost: Processing plugin state changes:");
        if (values)
            line + " param-values";
        if (list)
            line + " param-list";
        if (buses)
            line + " io-buses";
        if (names)
            line + " io-bus-names";
        if (latency)
            line + " latency";
        base::core::getOut()->writeLine(String(line));
    }
    if (list) {
        clearAllUpdateParameterNotifications();
        requestRestartProcessing();
    } else if (buses || latency) {
        requestRestartProcessing();
    } else {
        if (names) {
            mIOBusNamesChanged = false;
            sendIOBusNamesChangedNotification();
        }
        if (mParameterValuesChanged.load()) {
            mParameterValuesChanged = false;
            sendParameterValuesChangedNotification();
        }
    }
}

void PluginInstance::requestRestartProcessing() {
    base::core::getOut()->writeLine("PluginHost: Requesting restart of audio processing");
    mRestartRequested = true;
    sendNotification(new RequestRestartProcessingNotification());
}

void PluginInstance::readyToRestartProcessing(bool& parametersChanged) {
    FlagScope guard(mProcessingStateChanges);
    base::core::getOut()->writeLine("PluginHost: Ready to restart audio processing");
    // The engine stops a started instance before it sends this request, but on a worker pipe, and its stop
    // has no answer: the worker may still be inside the plug-in, or not have read the stop yet. The workers
    // stay admitted until the stop has returned, so that it can come in.
    WorkerDeadline const deadline = workerCallDeadline();
    bool lineWritten = false;
    if (getState() == PROCESSING) {
        writeWaitingForWorkerLine(workerCallsInside() != 0 ? "leave" : "stop");
        lineWritten = true;
        waitForWorkers(deadline, false, [this] { return getState() != PROCESSING; });
    }
    shutOutWorkers(WORKERS_BARRED, deadline, lineWritten);
    WorkersAdmittedAtEnd const admit(*this);
    bool latency = mLatencyChanged.load();
    bool list = mParameterListChanged.load();
    bool values = mParameterValuesChanged.load();
    bool buses = mIOBusesChanged.load();
    aboutToRestartProcessing();
    mRestartRequested = false;
    clearAudioContexts();
    parametersChanged = list || values;
    if (parametersChanged)
        updateParameterList();
    SmartPtr<PluginIOState> oldState = mIOState;
    installIOState(new PluginIOState(this));
    if (!mIgnoreBusAndLatencyChanges.load() && !parametersChanged)
        countSpuriousChange(oldState.get(), mIOState.get());
    if (latency)
        mLatencyChanged = false;
    if (list)
        mParameterListChanged = false;
    if (values)
        mParameterValuesChanged = false;
    if (buses) {
        mIOBusesChanged = false;
        mIOBusNamesChanged = false;
    }
}

void PluginInstance::countSpuriousChange(PluginIOState const* oldState, PluginIOState const* newState) {
    bool same = oldState != nullptr && newState != nullptr && newState->hasSameBusesAs(oldState) &&
                newState->getLatency() == oldState->getLatency();
    if (!same) {
        mSpuriousChangeCount = 0;
        return;
    }
    ++mSpuriousChangeCount;
    if (mSpuriousChangeCount == 1) {
        mFirstSpuriousChangeTime = getTimeMillis();
    } else if (mSpuriousChangeCount >= SPURIOUS_CHANGE_LIMIT) {
        if (getTimeMillis() - mFirstSpuriousChangeTime > SPURIOUS_CHANGE_WINDOW_MILLISECONDS) {
            mSpuriousChangeCount = 0;
        } else {
            pluginMisbehaving("Plug-in reported that IO bus or latency changed 10 times in 5 seconds but in all cases "
                              "nothing actually changed. This notification will be ignored in the future to prevent "
                              "audio drop outs.");
            mIgnoreBusAndLatencyChanges = true;
        }
    }
}

// ---- change reports

void PluginInstance::parameterValuesChanged() noexcept {
    if (!mIgnoringUpdates.load())
        mParameterValuesChanged.store(true, std::memory_order_relaxed);
}

void PluginInstance::ioBusesChanged() noexcept {
    if (!mIgnoreBusAndLatencyChanges.load())
        mIOBusesChanged.store(true, std::memory_order_relaxed);
}

void PluginInstance::latencyChanged() {
    if (mIgnoreBusAndLatencyChanges.load())
        return;
    if (mUHeQuirk && mIOState && getPluginLatency() == mIOState->getLatency())
        return;
    mLatencyChanged.store(true, std::memory_order_relaxed);
}

// ---- notifications

void PluginInstance::sendNotification(PluginHostNotification* notification) {
    SmartPtr<PluginHostNotification> keep(notification);
    if (mHandler == nullptr || !mReady)
        return;
    if (!mProcessingStateChanges)
        processPluginStateChanges();
    mPendingNotifications.push_back(keep);
    if (mPendingNotifications.size() == 1 && mHost != nullptr) {
        SmartPtr<PluginInstance> self(this);
        mHost->runAtEndOfEvent([self] {
            if (self->getState() != DESTROYED)
                self->flushNotifications();
        });
    }
}

void PluginInstance::flushNotifications() {
    if (mHandler == nullptr || getState() == DESTROYED || mPendingNotifications.empty())
        return;
    SmartPtr<PluginNotifications> batch(new PluginNotifications(mId, mPendingNotifications));
    mPendingNotifications.clear();
    mHandler->sendNotifications(batch.get());
}

void PluginInstance::clearAllUpdateParameterNotifications() {
    std::erase_if(mPendingNotifications, [](SmartPtr<PluginHostNotification> const& n) {
        return n->getNotificationType() == PluginHostNotification::UPDATE_PARAMETER;
    });
}

void PluginInstance::sendParameterValuesChangedNotification() {
    clearAllUpdateParameterNotifications();
    for (SmartPtr<PluginParameterInfo> const& parameter : mParameters)
        updateParameterMetadata(parameter.get());
    sendNotification(new UpdateAllParametersNotification(new PluginInstanceState(this)));
}

void PluginInstance::sendIOBusNamesChangedNotification() {
    SmartPtr<PluginIOState> state(new PluginIOState(this));
    if (!mIOState || !state->hasSameBusesAs(mIOState.get()) || state->getLatency() != mIOState->getLatency())
        return;
    BusNamesChangedNotification::RenamedBuses inputs;
    BusNamesChangedNotification::RenamedBuses outputs;
    auto compare = [](auto const& current, auto const& fresh, BusNamesChangedNotification::RenamedBuses& renamed) {
        for (size_t i = 0; i < current.size() && i < fresh.size(); ++i) {
            if (current[i]->getName() != fresh[i]->getName()) {
                current[i]->setName(fresh[i]->getName());
                renamed.emplace_back(new RenamedBus(static_cast<int32_t>(i), fresh[i]->getName()));
            }
        }
    };
    compare(mIOState->getInputBuses(), state->getInputBuses(), inputs);
    compare(mIOState->getOutputBuses(), state->getOutputBuses(), outputs);
    if (!inputs.empty() || !outputs.empty())
        sendNotification(new BusNamesChangedNotification(std::move(inputs), std::move(outputs)));
}

void PluginInstance::pluginMisbehaving(String const& message) {
    base::core::getError()->writeLine(
        String(StringBuilder(getProductVendorName()) + " " + getProductName() + " is misbehaving: " + message));
    if (mReady)
        sendNotification(new PluginMisbehavingNotification(message));
    else if (isMainThread())
        mPendingMisbehaviour.push_back(message);
}

void PluginInstance::modified() {
    if (isMainThread())
        sendNotification(new PluginModifiedNotification());
    else
        post(Call::MODIFIED, 0, 0, 0.0);
}

void PluginInstance::requestTransportPlay() {
    if (isMainThread())
        sendNotification(new TransportPlayRequest());
    else
        post(Call::TRANSPORT_PLAY, 0, 0, 0.0);
}

void PluginInstance::post(Call call, int index, unsigned id, double value) {
    if (mHost == nullptr)
        return;
    PostedCall* posted = PostedCall::create(this, call, index, id, value);
    if (posted == nullptr) {
        droppedPostedCalls.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    mHost->asyncExec(SmartPtr<PluginHostAction>(posted));
}

void PluginInstance::runPostedCall(Call call, int index, unsigned id, double value) {
    switch (call) {
    case Call::BEGIN_EDIT:
        pluginBeginEditParameterOnMainThread(index, id);
        break;
    case Call::END_EDIT:
        pluginEndEditParameterOnMainThread(index, id);
        break;
    case Call::CHANGED_VALUE:
        pluginChangedNormalizedValueOnMainThread(index, id, value);
        break;
    case Call::MODIFIED:
        sendNotification(new PluginModifiedNotification());
        break;
    case Call::TRANSPORT_PLAY:
        sendNotification(new TransportPlayRequest());
        break;
    }
}

// ---- parameters

void PluginInstance::updateParameterList() {
    FlagScope rebuilding(mRebuildingParameterList);
    mIdMap.clear();
    mIndexTable.clear();
    mParameters.clear();
    listParameters();
    if (mReverseParameters)
        std::reverse(mParameters.begin(), mParameters.end());
    if (mLeadingParametersToDrop >= 1) {
        size_t drop = std::min(mParameters.size(), static_cast<size_t>(mLeadingParametersToDrop));
        mParameters.erase(mParameters.begin(), mParameters.begin() + static_cast<std::ptrdiff_t>(drop));
    }
    mIdMap.clear();
    mIndexTable.clear();
    if (!identifiesParametersByIndex()) {
        for (SmartPtr<PluginParameterInfo> const& parameter : mParameters)
            mIdMap[parameter->getId()] = parameter.get();
    }
    for (size_t p = 0; p < mParameters.size(); ++p) {
        PluginParameterInfo* parameter = mParameters[p].get();
        parameter->setListPosition(static_cast<int32_t>(p));
        int index = parameter->getIndex();
        if (index < 0)
            continue;
        if (static_cast<size_t>(index) >= mIndexTable.size())
            mIndexTable.resize(static_cast<size_t>(index) + 1, nullptr);
        mIndexTable[static_cast<size_t>(index)] = parameter;
    }
}

PluginParameterInfo* PluginInstance::createParameter(int index, unsigned id) {
    auto* parameter = new PluginParameterInfo(this, index, id);
    try {
        updateParameterMetadata(parameter);
    } catch (...) {
        delete parameter;
        throw;
    }
    return parameter;
}

void PluginInstance::addParameter(PluginParameterInfo* parameter) {
    mParameters.emplace_back(parameter);
    parameter->setListPosition(static_cast<int32_t>(mParameters.size() - 1));
    int index = parameter->getIndex();
    if (index >= 0) {
        if (static_cast<size_t>(index) >= mIndexTable.size())
            mIndexTable.resize(static_cast<size_t>(index) + 1, nullptr);
        mIndexTable[static_cast<size_t>(index)] = parameter;
    }
    if (!identifiesParametersByIndex())
        mIdMap[parameter->getId()] = parameter;
}

void PluginInstance::setParameterMetadata(PluginParameterInfo* parameter, String name, String shortName, String group,
                                          String units, bool isReadOnly, bool isAutomatable, bool isToggle,
                                          bool isStepped, int integerMinimum, int integerMaximum, double defaultValue) {
    parameter->setMetadata(name, shortName, group, units, isReadOnly, isAutomatable, isToggle, isStepped,
                           integerMinimum, integerMaximum, defaultValue);
}

PluginParameterInfo* PluginInstance::getParameterAt(int position) const noexcept {
    return position >= 0 && static_cast<size_t>(position) < mParameters.size()
               ? mParameters[static_cast<size_t>(position)].get()
               : nullptr;
}

PluginParameterInfo* PluginInstance::getParameterWithPluginParamIndex(int index) const noexcept {
    return index >= 0 && static_cast<size_t>(index) < mIndexTable.size() ? mIndexTable[static_cast<size_t>(index)]
                                                                         : nullptr;
}

PluginParameterInfo* PluginInstance::getParameterWithId(unsigned id) const {
    auto found = mIdMap.find(id);
    return found == mIdMap.end() ? nullptr : found->second;
}

int32_t PluginInstance::getParameterListPosition(uint32_t parameterId) const {
    if (identifiesParametersByIndex()) {
        PluginParameterInfo* parameter = getParameterWithPluginParamIndex(static_cast<int>(parameterId));
        return parameter != nullptr ? parameter->getListPosition() : -1;
    }
    PluginParameterInfo* parameter = getParameterWithId(parameterId);
    return parameter != nullptr ? parameter->getListPosition() : -1;
}

// ---- edits

void PluginInstance::pluginBeginEditParameter(int index, unsigned id) {
    if (mIgnoreBeginAndEndEdits.load())
        return;
    if (isMainThread())
        pluginBeginEditParameterOnMainThread(index, id);
    else if (!mAcquaQuirk)
        post(Call::BEGIN_EDIT, index, id, 0.0);
}

void PluginInstance::pluginEndEditParameter(int index, unsigned id) {
    if (mIgnoreBeginAndEndEdits.load())
        return;
    if (isMainThread())
        pluginEndEditParameterOnMainThread(index, id);
    else if (!mAcquaQuirk)
        post(Call::END_EDIT, index, id, 0.0);
}

void PluginInstance::pluginChangedNormalizedValue(int index, unsigned id, double value) {
    if (isMainThread())
        pluginChangedNormalizedValueOnMainThread(index, id, value);
    else
        post(Call::CHANGED_VALUE, index, id, value);
}

void PluginInstance::pluginBeginEditParameterOnMainThread(int index, unsigned /*id*/) {
    PluginParameterInfo* parameter = getParameterWithPluginParamIndex(index);
    if (parameter == nullptr)
        return;
    if (parameter->isBeingEdited()) {
        if (!mReportedNestedBeginEdit) {
            mReportedNestedBeginEdit = true;
            pluginMisbehaving("Sent nested begin parameter edits");
        }
        return;
    }
    parameter->setBeingEdited(true);
    if (!mIgnoringUpdates.load())
        sendNotification(new BeginOrEndEditParameterNotification(parameter->getListPosition(), true));
}

void PluginInstance::pluginEndEditParameterOnMainThread(int index, unsigned /*id*/) {
    PluginParameterInfo* parameter = getParameterWithPluginParamIndex(index);
    if (parameter == nullptr)
        return;
    if (parameter->isBeingEdited()) {
        parameter->setBeingEdited(false);
        if (!mIgnoringUpdates.load())
            sendNotification(new BeginOrEndEditParameterNotification(parameter->getListPosition(), false));
    } else if (!mReportedEndEditWithoutBegin) {
        mReportedEndEditWithoutBegin = true;
        pluginMisbehaving("Sent end parameter edit without a begin");
    }
}

void PluginInstance::pluginChangedNormalizedValueOnMainThread(int index, unsigned /*id*/, double value) {
    PluginParameterInfo* parameter = getParameterWithPluginParamIndex(index);
    if (parameter == nullptr || mIgnoringUpdates.load())
        return;
    bool unchangedStructure = !mParameterListChanged.load() && !mParameterValuesChanged.load();
    if (parameter->isBeingEdited() || (!mAcquaQuirk && unchangedStructure))
        sendNotification(new UpdateParameterNotification(parameter->getListPosition(), value));
}

// ---- editor

void PluginInstance::showGUI() {
    if (mWindow == nullptr || !mGUIHidden)
        return;
    mGUIShowing = true;
    mWindow->show();
    mGUIShowing = false;
    mGUIHidden = false;
}

void PluginInstance::hideGUI() {
    if (mWindow == nullptr || mGUIHidden)
        return;
    mGUIHidden = true;
    mWindow->hide();
}

void PluginInstance::openGUI(unsigned parentWindow, bool activate, String const& title, bool hasPosition, int x, int y,
                             bool hasSize, int width, int height, double scaleFactor, int areaX, int areaY,
                             int areaWidth, int areaHeight) {
    if (mWindow || mHost == nullptr)
        return;
    beforeOpeningGui();
    bool resizable = canResizeGUI();
    mGUIShowing = true;
    struct ShowingEnd {
        bool& showing;
        ~ShowingEnd() { showing = false; }
    } showingEnd{mGUIShowing};
    setScalingFactor(scaleFactor);

    if (!resizable || !hasSize) {
        PluginSize size;
        if (getPluginSize(size)) {
            width = size.width;
            height = size.height;
        } else {
            base::core::getError()->writeLine("Could not get initial size of plugin before opening window");
            width = 400;
            height = 300;
        }
    }
    int const initialWidth = width;
    int const initialHeight = height;
    bool centred = false;
    auto centre = [&](int w, int h) {
        x = areaX + std::max(0, (areaWidth - w) / 2);
        y = areaY + std::max(0, (areaHeight - h) / 2);
    };
    if (!hasPosition) {
        centre(width, height);
        centred = true;
    }

    XcbPluginWindow* window = XcbPluginWindow::create(*mHost, *this, parentWindow, x, y, width, height);
    if (window == nullptr)
        return;
    mWindow.reset(window);
    attachPluginWindow();
    if (!mWindow || !mWindow->afterPluginWindowAttached()) {
        deleteWindow();
        return;
    }
    if (!(resizable && resizePlugin(mWindow->getWidth(), mWindow->getHeight()))) {
        PluginSize size;
        if (getPluginSize(size)) {
            if (size.width != mWindow->getWidth() || size.height != mWindow->getHeight()) {
                base::core::getOut()->writeLine(
                    String(StringBuilder("Plugin wants different window size after attaching: ") + size.width + ", " +
                           size.height));
                resizeWindow(size.width, size.height);
                if (centred && (mWindow->getWidth() != initialWidth || mWindow->getHeight() != initialHeight)) {
                    centre(mWindow->getWidth(), mWindow->getHeight());
                    mWindow->move(x, y);
                }
            }
        } else {
            base::core::getError()->writeLine("Could not get plugin size after attaching to window");
        }
    }
    mWindow->setTitle(title);
    mWindow->show();
    if (activate)
        mWindow->activate();
    mGUIHidden = false;
}

void PluginInstance::deleteWindow() {
    std::unique_ptr<PluginWindow> window = std::move(mWindow);
    window.reset();
}

void PluginInstance::windowClosed() {
    sendNotification(new PluginWindowClosedNotification());
}

void PluginInstance::windowMoved(int x, int y) {
    if (mGUIShowing || mGUIHidden)
        return;
    sendNotification(new PluginWindowMovedNotification(x, y));
}

void PluginInstance::windowResized(int width, int height) {
    if (mGUIShowing || !PluginWindow::isValidSize(width) || !PluginWindow::isValidSize(height))
        return;
    if (!mResizingOnPluginRequest)
        userResizedWindow(width, height);
    if (canResizeGUI())
        sendNotification(new PluginWindowSizedNotification(width, height, !mResizingOnPluginRequest));
}

void PluginInstance::resizeWindow(int width, int height) {
    if (mWindow == nullptr)
        return;
    FlagScope resizing(mResizingOnPluginRequest);
    mWindow->resize(width, height);
    // The window system's echo of this size comes later, when the flag is long clear: the plug-in's own
    // request is told here, and the window takes the size as known so the echo is not the user's.
    windowResized(width, height);
}

// ---- audio side

PluginHostEvent* PluginInstance::getInputEvent(int index) const noexcept {
    if (!mAudioContext || index < 0 || index >= mAudioContext->getNumInputEvents())
        return nullptr;
    return &mAudioContext->getInputEvents()[index];
}

int PluginInstance::getNumInputEvents() const noexcept {
    return mAudioContext ? mAudioContext->getNumInputEvents() : 0;
}

void PluginInstance::checkSimulatedAudioCrash() const noexcept {
#ifndef NDEBUG
    if (mSimulatedAudioCrash.load())
        std::abort();
#endif
}

bool PluginInstance::isAudioThread() const noexcept {
    return mHasAudioThread.load(std::memory_order_acquire) &&
           pthread_equal(mAudioThread.load(std::memory_order_acquire), pthread_self()) != 0;
}

bool PluginInstance::isMainThread() const noexcept {
    return mHost != nullptr && mHost->isMainThread();
}

bool PluginInstance::isProcessingEventOnMainThread() const noexcept {
    return mHost != nullptr && mHost->isProcessingEventOnMainThread();
}

String PluginInstance::parseStringDataAsUtf8OrLatin1(char const* data, int maxBytes) {
    if (data == nullptr || maxBytes <= 0)
        return String();
    int length = static_cast<int>(strnlen(data, static_cast<size_t>(maxBytes)));
    if (length == 0)
        return String();
    try {
        return String(data, length, base::core::TextEncoding::getUTF8());
    } catch (base::core::Exception const&) {
    }
    try {
        return String(data, length, base::core::TextEncoding::getLatin1());
    } catch (base::core::Exception const&) {
    }
    return String();
}

// ---- remote controls

void PluginInstance::beginRemoteControls() {
    mBuildingRemoteControls = new RemoteControls();
}

void PluginInstance::beginRemoteControlsPage(String const& name) {
    if (!mBuildingRemoteControls)
        beginRemoteControls();
    mCurrentRemoteControlsPage = new RemoteControlsPage(name);
    mBuildingRemoteControls->addPage(mCurrentRemoteControlsPage.get());
}

void PluginInstance::addRemoteControlPageTag(String const& tag) {
    if (mCurrentRemoteControlsPage)
        mCurrentRemoteControlsPage->addTag(tag);
}

void PluginInstance::addRemoteControl(unsigned slot, unsigned parameterId) {
    if (!mBuildingRemoteControls)
        beginRemoteControls();
    if (!mCurrentRemoteControlsPage)
        beginRemoteControlsPage(String());
    mCurrentRemoteControl = new RemoteControl(slot, parameterId);
    // The page may refuse it (slot above 8, or taken); it stays current for its name all the same.
    mCurrentRemoteControlsPage->addRemoteControl(mCurrentRemoteControl.get());
}

void PluginInstance::setRemoteControlName(String const& name) {
    if (mCurrentRemoteControl)
        mCurrentRemoteControl->setName(name);
}

void PluginInstance::endRemoteControls() {
    if (mBuildingRemoteControls) {
        if (isMainThread()) {
            SmartPtr<RemoteControls> controls = std::move(mBuildingRemoteControls);
            mCurrentRemoteControlsPage = nullptr;
            mCurrentRemoteControl = nullptr;
            sendRemoteControls(controls.get());
        } else if (mHost != nullptr) {
            SmartPtr<PluginInstance> self(this);
            SmartPtr<RemoteControls> controls = mBuildingRemoteControls;
            mHost->asyncExec([self, controls] {
                if (self->getState() != DESTROYED && !self->isBeingDestroyed())
                    self->sendRemoteControls(controls.get());
            });
        }
        return;
    }
    mCurrentRemoteControlsPage = nullptr;
    mCurrentRemoteControl = nullptr;
}

void PluginInstance::sendRemoteControls(RemoteControls* controls) {
    SmartPtr<RemoteControls> keep(controls);
    if (!mReady) {
        mPendingRemoteControls = keep;
        return;
    }
    controls->cleanUp([this](uint32_t parameterId) { return getParameterListPosition(parameterId); });
    sendNotification(new SetRemoteControlsNotification(controls));
}

void PluginInstance::setSelectedRemoteControlsPageIndex(unsigned pageIndex) {
    if (mReady)
        sendNotification(new SetSelectedRemoteControlsPageIndexNotification(static_cast<int32_t>(pageIndex)));
}

void PluginInstance::simulateAddRemoteControls(int perPage) {
    if (perPage <= 0)
        return;
    beginRemoteControls();
    mCurrentRemoteControlsPage = nullptr;
    mCurrentRemoteControl = nullptr;
    // By copy: sending may rebuild the list.
    std::vector<SmartPtr<PluginParameterInfo>> parameters = mParameters;
    for (size_t i = 0; i < parameters.size(); ++i) {
        int slot = static_cast<int>(i) % perPage;
        if (slot == 0) {
            int page = static_cast<int>(i) / perPage + 1;
            beginRemoteControlsPage(String(StringBuilder("Page ") + page));
            addRemoteControlPageTag(String(StringBuilder("tag") + page));
        }
        addRemoteControl(static_cast<unsigned>(slot), parameters[i]->getId());
        setRemoteControlName(parameters[i]->getName());
    }
    endRemoteControls();
}

// ---- debug actions

void PluginInstance::invokeDebugAction(String const& name) {
    std::string action = name.getStdString();
    if (action == "simulate-crash") {
        // Debug and test builds only: in a release build no request may end a host by name.
#ifndef NDEBUG
        std::abort();
#endif
    } else if (action == "simulate-audio-crash") {
#ifndef NDEBUG
        mSimulatedAudioCrash = true;
#endif
    } else if (action == "simulate-parameter-values-changed") {
        parameterValuesChanged();
    } else if (action == "simulate-parameter-list-changed") {
        parameterListChanged();
    } else if (action == "reverse-parameters") {
        mReverseParameters = !mReverseParameters;
        parameterListChanged();
    } else if (action == "simulate-hang") {
#ifndef NDEBUG
        for (;;)
            pause();
#endif
    } else if (action == "simulate-delete-first-param") {
        ++mLeadingParametersToDrop;
        parameterListChanged();
    } else if (action == "simulate-re-add-first-param") {
        if (mLeadingParametersToDrop >= 1) {
            --mLeadingParametersToDrop;
            parameterListChanged();
        }
    } else if (action == "enable-tracing") {
        if (mHost != nullptr)
            mHost->setTracing(true);
    } else if (action == "disable-tracing") {
        if (mHost != nullptr)
            mHost->setTracing(false);
    } else if (action == "simulate-missing-begin-end-edit") {
        mIgnoreBeginAndEndEdits = !mIgnoreBeginAndEndEdits.load();
    } else if (action == "simulate-remote-controls-for-all-params8") {
        simulateAddRemoteControls(8);
    } else if (action == "simulate-remote-controls-for-all-params4") {
        simulateAddRemoteControls(4);
    } else if (action == "simulate-select-first-remote-controls-page") {
        setSelectedRemoteControlsPageIndex(0);
    }
}
