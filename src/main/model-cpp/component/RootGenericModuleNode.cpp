/*
 * Runs a module's components once per audio block, in list order, and keeps their connections,
 * converters, voice mask and sleep state up to date. Changes from messages or child edits set a
 * dirty flag; processf() acts on it at the start of the next block, rewiring through
 * updateConnections(), rebuilding the flat function list in prepareComponentFuncs() and then
 * running that list straight or with voices spread over a thread pool. Converters and
 * default-value ports are made ahead on the object-manager thread and recycled through spare
 * lists, so a block normally allocates nothing. Sleep depends on the same cycle: a sleeping node
 * offers no process function, so whatever queues work must also wake it.
 */
#include "src/main/model-cpp/component/RootGenericModuleNode.h"

#include "base/core/Assert.h"
#include "base/core/ProcessStart.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/Engine.h"
#include "src/main/cpp/core/RealtimeTaskScope.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/dsp/UnitConversions.h"
#include "src/main/cpp/port/OutportConverter.h"
#include "src/main/include/engine/event/Events.h"
#include "src/main/model-cpp/component/AbstractAtomNode.h"
#include "src/main/model-cpp/component/ComponentSettingsNode.h"
#include "src/main/model-cpp/component/GenericModuleNodeVoiceMask.h"
#include "src/main/model-cpp/component/RootGenericModule.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <thread>

namespace mvr::core {

namespace {

// The path and the line numbers below are fixed literals handed to the check and abort calls, so
// moving code in this file does not change what a failure reports.
constexpr char const* CHECK_SOURCE = "src/main/model-cpp/device/RootGenericModule";
constexpr int BAD_MESSAGE_LINE = 665;
constexpr int CONNECT_INPORT_LINE = 691;
// An input of this type is skipped by connect(), and makeConverterStock() makes no converter
// towards it.
constexpr engine::PortType NO_PORT = 30;
constexpr engine::PortType NOTES = 12;
constexpr engine::PortType INT_PARAMETER = 24;

// The magnitude of -160 dB: a sleep threshold at or below it is off. Computed once at its start-up step,
// so the audio thread only compares.
struct LevelFloor {
    // -160 dB is 10^(-160/20), a magnitude of 0.00000001.
    float const magnitude = float(engine::decibelToMagnitude(-160));
};
LevelFloor const levelFloor QUENDA_AT_PROCESS_START(21);
constexpr engine::PortType BOOL_PARAMETER = 25;

// 0.05 is 1/20, the amplitude form of decibels: -60 dB gives 10^-3 = 0.001, and 0 dB gives 1.
float thresholdFromDecibels(double decibels) {
    return float(std::pow(10.0, 0.05 * decibels));
}

// Turns seconds into a count of sample frames, truncated: 0.5 s at 44100 Hz gives 22050. The rate
// is the one at the time of the call. Without an engine the result is 0, and a countdown of 0 ends
// at the first block that decrements it.
int32_t timeoutFromSeconds(double seconds) {
    engine::Engine* engine = engine::Engine::getInstance();
    return int32_t((engine != nullptr ? engine->getSampleRate() : 0.0) * seconds);
}

// The empty note outport that a module without a note output proxy answers through its proxy.
engine::EventOutport const* emptyNoteOutport() {
    // Built at the first call and kept for the life of the process. init() reaches it through
    // updateProxyOutputs() when the module has no note output proxy, so that first call does not
    // fall into an audio block.
    static engine::EventOutport const port(NOTES, 0);
    return &port;
}

// Gives null both for a missing node and for a first output that is not an audio port; callers put
// the null port in its place.
engine::AudioOutport const* audioOutportOf(ComponentNode* node) {
    return node != nullptr ? dynamic_cast<engine::AudioOutport const*>(node->getOutport(0)) : nullptr;
}

} // namespace

// The caller owns the port. The same 8 floats are written whatever the channel count, and
// takeDefaultValuePort() rewrites exactly these when it hands the port out again.
engine::AudioOutport* createAudioPortWithDefaultValue(int channels, double value) {
    auto* port = new engine::AudioOutport(8, uint32_t(channels));
    engine::AudioBuffer* buffer = port->getBuffer();
    float* pattern = buffer->data();
    for (unsigned i = 0; i < 8; ++i)
        pattern[i] = float(value);
    buffer->state = 0;
    return port;
}

// --- Converter entries ---

RootGenericModuleNode::OutportConverterUser::OutportConverterUser(engine::OutportConverter* converter,
                                                                  uint32_t outportIndex, uint32_t voice,
                                                                  int32_t oversampling, engine::PortType portType,
                                                                  bool highQuality)
    : mConverter(converter), mOutportIndex(outportIndex), mVoice(voice), mOversampling(oversampling),
      mHighQuality(highQuality), mPortType(portType) {}

// Builds a spare for the stock: the converter reads a placeholder source of the right type, and
// output index and voice stay 0 until reuse() ties it to a real connection. It starts as unused,
// and its shape is what a later search matches on.
RootGenericModuleNode::OutportConverterUser::OutportConverterUser(ConverterShape const& shape,
                                                                  engine::ProcessorEnvironment const& env)
    : mConverter(engine::createOutportConverter(engine::getConverterPlaceholderSource(shape.fromType),
                                                unsigned(shape.fromOversampling), unsigned(shape.toOversampling),
                                                shape.fromType, shape.toType, env, shape.highQuality)),
      mOutportIndex(0), mVoice(0), mOversampling(shape.toOversampling), mHighQuality(shape.highQuality),
      mPortType(shape.toType), mWasUsed(false), mShape(shape) {}

// The user owns its converter, so deleting a list of users frees the converters as well.
RootGenericModuleNode::OutportConverterUser::~OutportConverterUser() {
    delete mConverter;
}

// Changes just the source, output index and voice; oversampling, port type and quality are built
// into the converter, so the caller must have matched the shape first. Marking it used keeps
// freeUnusedOutportConverters() from taking it back in the same update.
void RootGenericModuleNode::OutportConverterUser::reuse(engine::Outport* source, uint32_t outportIndex,
                                                        uint32_t voice) {
    mConverter->setSource(source);
    mOutportIndex = outportIndex;
    mVoice = voice;
    mWasUsed = true;
}

// The source component is not compared, because each list of converters belongs to the entry of
// one source.
bool RootGenericModuleNode::OutportConverterUser::isIdentical(uint32_t outportIndex, uint32_t voice,
                                                              int32_t oversampling, engine::PortType portType,
                                                              bool highQuality) const {
    return mOutportIndex == outportIndex && mVoice == voice && mOversampling == oversampling && mPortType == portType &&
           mHighQuality == highQuality;
}

// Looks for a converter this source already has. Two inputs that want the same output and voice in
// the same form share one converter, so it is computed once per block.
engine::OutportConverter* RootGenericModuleNode::ComponentAndConnections::getOutportConverter(
    uint32_t outportIndex, uint32_t voice, int32_t oversampling, engine::PortType portType, bool highQuality) {
    for (OutportConverterUser* user = mConverters.first(); user != nullptr; user = user->getNext()) {
        if (user->isIdentical(outportIndex, voice, oversampling, portType, highQuality)) {
            // A hit must be marked, or the sweep at the end of updateConnections() would take away
            // a converter that was just connected.
            user->setWasUsed(true);
            return user->getConverter();
        }
    }
    return nullptr;
}

// --- Object-manager thread ---

RootGenericModuleNode::RootGenericModuleNode(RootGenericModule const* module) : GenericModuleNode(module) {
    for (auto& task : mTasks) {
        task = new VoiceTask(this, &mCompletion);
        task->incrementRefCount(); // the pool never deletes them
    }
    // A mask for 0 voices, so that components added early get a valid pointer; setNumVoices() or
    // adoptVoiceMask() replaces it.
    mVoiceMask = new GenericModuleNodeVoiceMask(this, 0);
    RootGenericModuleProcessingStrategy const* strategy = module->getProcessingStrategy();
    // Without a strategy the value is 0, which processf() treats as straight processing, as it
    // does every value but 1.
    mProcessingStrategy = strategy != nullptr ? strategy->get() : 0;
}

bool RootGenericModuleNode::VoiceTask::run() {
    bool keep;
    {
        // The inner block ends this scope before the count below is lowered, so nothing but the
        // return of a local is left to do afterwards.
        engine::RealtimeTaskScope const scope;
        keep = ParallelFor::run();
    }
    // Must be the last access to the node: once the count reaches 0, a waiting destructor goes on
    // and frees both the node and this task.
    mNode->mOutstandingRuns.fetch_sub(1, std::memory_order_acq_rel);
    return keep;
}

RootGenericModuleNode::~RootGenericModuleNode() {
    // A copy of a section's task may still sit on the pool after its section ended; it finds no work,
    // but must find the task.
    while (mOutstandingRuns.load(std::memory_order_acquire) != 0)
        std::this_thread::yield();
    // Clearing the entries does not free their converters, so each list is deleted explicitly
    // first.
    for (auto& entry : mComponents)
        entry.getConverters().deleteAll();
    mComponents.clear();
    mSpareConverters.deleteAll();
    delete mPendingStock;
    // Puts the ports still in use back into the stock, so that the loop below frees them with the
    // rest; those that do not fit are deleted in the call.
    returnDefaultValuePorts(mDefaultValuePorts);
    for (auto& stock : mDefaultValueStock) {
        for (engine::Outport* port : stock)
            delete port;
    }
    delete mVoiceMask;
    for (auto* task : mTasks)
        delete task;
}

void RootGenericModuleNode::init() {
    GenericModuleNode::init();
    auto* module = const_cast<RootGenericModule*>(static_cast<RootGenericModule const*>(getModelObject()));
    // Binds the list of components to its child type; their nodes then arrive through
    // doAddChildNode().
    initChildType(RootGenericModule::COMPONENTS_TO_EXECUTE, module->getComponentsToExecuteRelationship());
    mSleepTimeout = timeoutFromSeconds(module->getSleepLevelTimeout());
    mSleepThreshold = thresholdFromDecibels(module->getSleepLevelThreshold());
    auto const& inPorts = getChildren(GenericModule::PROXY_IN_PORTS);
    // Input proxies are told apart by position, audio first and notes second, while the output
    // proxies below are told apart by the type of their input.
    mAudioInputProxy = inPorts.getTypedChildAt(0);
    mNoteInputProxy = inPorts.getTypedChildAt(1);
    for (EngineObjectNode* child : getChildren(GenericModule::PROXY_OUT_PORTS).getChildren()) {
        auto* proxy = static_cast<ComponentNode*>(child);
        engine::PortType const type = proxy->getInPortType(0);
        // Types 0 and 1 both count as audio. When several proxies match, the last one in the list
        // is kept.
        if (type == 0 || type == 1)
            mAudioOutputProxy = proxy;
        else if (type == NOTES)
            mNoteOutputProxy = proxy;
    }
    updateProxyOutputs();
    // Gives the audio input proxy a real, silent port to read until connectInport() sets one.
    mAudioInputProxyOutport.setTarget(&engine::NULLPORT_STEREO);
    // These lists are refilled or edited during audio blocks, so they get their room here. A
    // module that needs more receives larger lists with a converter stock, see adoptLists().
    mComponentFuncs.reserve(RESERVED_FUNCTIONS);
    mVoiceParallel.reserve(RESERVED_FUNCTIONS);
    mComponents.reserve(RESERVED_FUNCTIONS);
    // Connection updates run on the audio thread: the ports for unconnected inputs are made here.
    static constexpr engine::PortType KIND_TYPES[] = {0, 1, 2, 3, INT_PARAMETER, BOOL_PARAMETER};
    // Room for the whole stock of every kind in both lists, since updateConnections() swaps them.
    // The capacity is also a limit: takeDefaultValuePort() refuses to go past it, so push_back
    // cannot reallocate.
    size_t const inUse = mDefaultValueStock.size() * DEFAULT_VALUE_PORT_STOCK;
    mDefaultValuePorts.reserve(inUse);
    mRetiringDefaultValuePorts.reserve(inUse);
    // The position in KIND_TYPES must agree with defaultValueKind(): a port stocked under the
    // wrong kind would later be cast to the wrong class and rewritten as such.
    for (size_t kind = 0; kind < mDefaultValueStock.size(); ++kind) {
        mDefaultValueStock[kind].reserve(DEFAULT_VALUE_PORT_STOCK);
        for (size_t i = 0; i < DEFAULT_VALUE_PORT_STOCK; ++i)
            mDefaultValueStock[kind].push_back(getUnconnectedDefaultValuePort(KIND_TYPES[kind], 0.0));
    }
}

void RootGenericModuleNode::afterInit() {
    GenericModuleNode::afterInit();
    // Not attached yet, so the wiring can be made here, where making converters is allowed; the first
    // block's update (still pending) finds them all in place. What is made here is no stock miss.
    uint64_t const misses = getConverterStockMisses();
    // Does not clear mConnectionsDirty, so the first processf() repeats the update and finds these
    // converters by their key.
    updateConnections();
    // Puts the counter back to its value from before the wiring, so that converters made here are
    // not reported as made on the audio thread.
    mConverterStockMisses.store(misses, std::memory_order_relaxed);
    mWiredItself = true;
    prepareComponentFuncs();
    // The node starts awake unless auto-sleep is on and its threshold is above the floor; in that
    // case it keeps the state it has until input or a message wakes it.
    if (!(isThresholdEnabled() && shouldAutoSleepBasedOnThreshold())) {
        if (mSleepState == SleepState::Sleeping)
            setSleepState(SleepState::Awake);
        EngineObjectNode::wakeUp();
    }
}

// The count comes from a virtual call, so a derived module can play more than the one voice of the
// base class.
void RootGenericModuleNode::initPolyphony() {
    auto const* module = static_cast<RootGenericModule const*>(getModelObject());
    setNumVoices(module->getEffectiveVoices());
}

// Allocates the new mask and deletes the old one on the spot. The voice count message takes
// adoptVoiceMask() instead when it brings a mask along.
void RootGenericModuleNode::setNumVoices(int count) {
    ComponentNode::setNumVoices(count);
    delete mVoiceMask;
    mVoiceMask = new GenericModuleNodeVoiceMask(this, count);
    // The components still hold the address of the deleted mask until this loop has run, so
    // nothing may process between the two steps.
    for (auto& entry : mComponents)
        entry.getNode()->setVoiceMaskPointer(mVoiceMask);
}

// Takes ownership of a mask that the sender made for the same count, so the switch allocates
// nothing.
void RootGenericModuleNode::adoptVoiceMask(int count, GenericModuleNodeVoiceMask* mask) {
    ComponentNode::setNumVoices(count);
    GenericModuleNodeVoiceMask* old = mVoiceMask;
    mVoiceMask = mask;
    for (auto& entry : mComponents)
        entry.getNode()->setVoiceMaskPointer(mVoiceMask);
    // Retired after the components point to the new mask, and not deleted here, because this runs
    // on the audio thread.
    NodeManager::retire(old);
}

void RootGenericModuleNode::returnDefaultValuePorts(std::vector<DefaultValuePort>& ports) {
    for (DefaultValuePort const& used : ports) {
        std::vector<engine::Outport*>& stock = mDefaultValueStock[size_t(used.kind)];
        // The capacity set in init() is the size of the stock, so push_back stays within its room.
        // A surplus port appears when one kind ran out and another had to be made.
        if (stock.size() < stock.capacity())
            stock.push_back(used.port);
        else
            delete used.port; // one made beyond the stock
    }
    ports.clear();
}

// --- Audio thread ---

bool RootGenericModuleNode::isThresholdEnabled() const {
    return mSleepThreshold > levelFloor.magnitude;
}

// The returned ports belong to the node and keep their address; updateProxyOutputs() changes what
// they forward to. A reader therefore stays connected across a rewire.
engine::Outport* RootGenericModuleNode::getOutport(unsigned int index) {
    if (index == 0)
        return mAudioOutputProxy != nullptr ? &mAudioOutputProxyOutport : nullptr;
    if (index == 1)
        return mNoteOutputProxy != nullptr ? &mNoteOutputProxyOutport : nullptr;
    return nullptr;
}

// Redirects the port that the input proxy already reads, so a new outer connection needs no rewire
// inside the module.
void RootGenericModuleNode::connectInport(unsigned int index, engine::Outport const* outport) {
    if (index == 0) {
        mConnectedAudioInput = outport;
        auto const* audio = dynamic_cast<engine::AudioOutport const*>(outport);
        // A null or non-audio port falls back to silence, so the audio proxy has a buffer to read.
        // The note side below passes null on as it is.
        mAudioInputProxyOutport.setTarget(audio != nullptr ? audio : &engine::NULLPORT_STEREO);
    } else if (index == 1) {
        mConnectedNoteInput = outport;
        mNoteInputProxyOutport.setTarget(dynamic_cast<engine::EventOutport const*>(outport));
    } else if (base::core::ARE_ASSERTIONS_ENABLED) {
        // Other indexes have no input behind them: the check fails when assertions are enabled,
        // and otherwise the call does nothing.
        base::core::releaseCheckFailed(base::core::String("false"), base::core::String("Not implemented"), CHECK_SOURCE,
                                       CONNECT_INPORT_LINE);
    }
}

void RootGenericModuleNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    switch (message) {
    case RootGenericModule::UPDATE_CONNECTIONS_MESSAGE:
        // The stock is optional. A message without arguments still rewires, and converters that
        // are missing are then made during the update.
        if (arguments != nullptr && arguments->getCount() >= 1)
            adoptConverterStock(static_cast<ConverterStock*>(arguments->getPointer(0)));
        // The rewire is only queued here and runs at the start of the next processf(), so several
        // messages before one block cost one update.
        queueUpdateConnections();
        return;
    case RootGenericModule::WAKE_UP_MESSAGE:
        if (mSleepState == SleepState::Sleeping)
            setSleepState(SleepState::Awake);
        EngineObjectNode::wakeUp();
        return;
    case RootGenericModule::SET_SLEEP_THRESHOLD_MESSAGE:
        mSleepThreshold = thresholdFromDecibels(arguments->getDouble(0));
        // With the threshold off, autoSleep() has no way into sleep, and a node that already
        // sleeps must be brought back here.
        if (!isThresholdEnabled())
            wakeUp();
        return;
    case RootGenericModule::SET_SLEEP_TIMEOUT_MESSAGE:
        // A countdown that is already running keeps its old length; the new value is loaded the
        // next time the node starts to fall asleep.
        mSleepTimeout = timeoutFromSeconds(arguments->getDouble(0));
        return;
    case RootGenericModule::SET_PROCESSING_STRATEGY_MESSAGE:
        mProcessingStrategy = arguments->getInt(0);
        return;
    case ComponentNode::SET_VOICE_COUNT_MESSAGE:
        // Needs both the count and a mask. Without a mask the base class handles the message.
        if (arguments != nullptr && arguments->getCount() >= 2 && arguments->getPointer(1) != nullptr) {
            adoptVoiceMask(arguments->getInt(0), static_cast<GenericModuleNodeVoiceMask*>(arguments->getPointer(1)));
            return;
        }
        ComponentNode::onMessage(message, arguments);
        return;
    case AbstractAtomNode::REPLACE_PROCESSORS_MESSAGE:
        // The framework's messages (the module's settings send the voice count too).
        ComponentNode::onMessage(message, arguments);
        return;
    default:
        // An unknown message is a programming error and aborts, unlike an unknown input index,
        // which is checked only with assertions on.
        base::core::abort(base::core::String("Illegal state: bad message id"), CHECK_SOURCE, BAD_MESSAGE_LINE);
    }
}

// Leaves FallingAsleep as it is, so a running countdown goes on; just a sleeping node changes
// state.
void RootGenericModuleNode::wakeUp() {
    if (mSleepState == SleepState::Sleeping)
        setSleepState(SleepState::Awake);
    EngineObjectNode::wakeUp();
}

void RootGenericModuleNode::setInputHasRelevantData(int input, bool hasData) {
    // Inputs other than 0 and 1 have no flag and are ignored. An unchanged value returns early, so
    // repeated calls cost almost nothing.
    bool* flag = input == 0 ? &mAudioInputHasRelevantData : input == 1 ? &mNoteInputHasRelevantData : nullptr;
    if (flag == nullptr || *flag == hasData)
        return;
    *flag = hasData;
    checkIfSleepModeShouldBeUpdated();
}

// Sets both flags before the state is checked, so the decision sees the new pair and not a mix of
// old and new.
void RootGenericModuleNode::setDeviceInputHasRelevantData(bool audio, bool notes) {
    if (audio == mAudioInputHasRelevantData && notes == mNoteInputHasRelevantData)
        return;
    mAudioInputHasRelevantData = audio;
    mNoteInputHasRelevantData = notes;
    checkIfSleepModeShouldBeUpdated();
}

// Works in one direction: input data wakes the node, but the end of the data does not put it to
// sleep. That is left to autoSleep(), which waits for the output to become quiet.
void RootGenericModuleNode::checkIfSleepModeShouldBeUpdated() {
    if (mAudioInputHasRelevantData || mNoteInputHasRelevantData)
        setSleepState(SleepState::Awake);
}

// Asked when the countdown has run out, so a single component can veto the sleep at that moment.
bool RootGenericModuleNode::hasChildrenWhoPreventsSleeping() const {
    return std::any_of(mComponents.begin(), mComponents.end(),
                       [](ComponentAndConnections const& entry) { return entry.getNode()->preventsSleeping(); });
}

// Processing starts or stops only on the way out of or into Sleeping; a change between Awake and
// FallingAsleep leaves the components running.
void RootGenericModuleNode::setSleepState(SleepState state) {
    if (state == mSleepState)
        return;
    // Kept because mSleepState is overwritten before the start and stop calls, which then already
    // see the new state.
    SleepState const old = mSleepState;
    mSleepState = state;
    if (old == SleepState::Sleeping && !isProcessing())
        startProcessing();
    else if (state == SleepState::Sleeping && isProcessing())
        stopProcessing();
    // Names the base version on purpose: this class's override would just mark the function list.
    // The state decides what chooseProcessFunc() returns, so the change has to be passed on.
    engine::Processable::childProcessableWasInvalidated(this);
}

void RootGenericModuleNode::startProcessing() {
    engine::Processable::startProcessing();
    // Clears every component before the first one starts, so none begins with what a neighbour
    // left in its buffers.
    for (auto& entry : mComponents)
        entry.getNode()->clearBuffers();
    for (auto& entry : mComponents) {
        if (!entry.getNode()->isProcessing())
            entry.getNode()->startProcessing();
    }
    // Components may offer other functions once started, so the list is rebuilt before it is run
    // again.
    mFunctionsDirty = true;
}

void RootGenericModuleNode::stopProcessing() {
    engine::Processable::stopProcessing();
    // Puts the voices to sleep in the mask before the components themselves stop, so the mask does
    // not go on listing voices as active in a stopped module.
    for (int voice = 0; voice < mVoiceMask->getNumVoices(); ++voice) {
        if (mVoiceMask->getSleepState(voice) == SleepState::Sleeping)
            continue;
        // The mask stops the voice on every component as it enters Sleeping.
        mVoiceMask->setSleepState(voice, SleepState::Sleeping);
    }
    for (auto& entry : mComponents)
        entry.getNode()->stopProcessing();
    mFunctionsDirty = true;
}

void RootGenericModuleNode::startProcessingVoice(int voice) {
    for (auto& entry : mComponents)
        entry.getNode()->startProcessingVoice(voice);
}

void RootGenericModuleNode::stopProcessingVoice(int voice) {
    for (auto& entry : mComponents)
        entry.getNode()->stopProcessingVoice(voice);
}

void RootGenericModuleNode::clearBuffers() {
    for (auto& entry : mComponents)
        entry.getNode()->clearBuffers();
}

void RootGenericModuleNode::childProcessableWasInvalidated(engine::Processable*) {
    // A flag and no rebuild: many invalidations between two blocks lead to one
    // prepareComponentFuncs().
    mFunctionsDirty = true;
}

engine::ProcessableAndProcessFunc RootGenericModuleNode::chooseProcessFunc(engine::ProcessableOptions*) {
    // Offers no function while asleep or when there is nothing to run. A pending connection update
    // counts as work even with an empty list, because it is carried out inside processf() and
    // would otherwise wait forever. Without auto-sleep the node keeps its function.
    if (shouldAutoSleepBasedOnThreshold() &&
        (mSleepState == SleepState::Sleeping || (mComponentFuncs.empty() && !mConnectionsDirty)))
        return {};
    return engine::ProcessableAndProcessFunc::of(this, &RootGenericModuleNode::processf);
}

// --- Children ---

NodeChildContainerBase* RootGenericModuleNode::getChildContainer(unsigned int childType) const {
    if (childType == RootGenericModule::COMPONENTS_TO_EXECUTE)
        return const_cast<SharedNodeChildContainer<ComponentNode>*>(&mExecuted);
    return GenericModuleNode::getChildContainer(childType);
}

void RootGenericModuleNode::doAddChildNode(unsigned int childType, EngineObjectNode* child, size_t index) {
    if (childType != RootGenericModule::COMPONENTS_TO_EXECUTE) {
        GenericModuleNode::doAddChildNode(childType, child, index);
        return;
    }
    auto* node = static_cast<ComponentNode*>(child);
    mExecuted.addChild(child, index);
    // Set before the process function is chosen, so the new component shares the voices of the
    // module from the start.
    node->setVoiceMaskPointer(mVoiceMask);
    // An index past the end appends: 9 in a list of 3 becomes 3. The order of this list is the
    // order of processing.
    index = std::min(index, mComponents.size());
    mComponents.emplace(mComponents.begin() + std::ptrdiff_t(index), node);
    node->configureProcessFunc();
    // From here on the component's invalidations arrive at childProcessableWasInvalidated() of
    // this node.
    node->setParentProcessable(this);
    queueUpdateConnections();
}

void RootGenericModuleNode::doRemoveChildNode(unsigned int childType, EngineObjectNode* child, size_t index) {
    if (childType != RootGenericModule::COMPONENTS_TO_EXECUTE) {
        GenericModuleNode::doRemoveChildNode(childType, child, index);
        return;
    }
    // The index is taken as a hint and checked against the child; if it does not fit, the list is
    // searched.
    if (index >= mComponents.size() || mComponents[index].getNode() != child) {
        for (index = 0; index < mComponents.size() && mComponents[index].getNode() != child; ++index) {
        }
    }
    // A child that is not in the list removes nothing.
    if (index < mComponents.size()) {
        // The converters move to the spares before the entry disappears. They are not deleted,
        // because inputs of other components may stay connected to them until the queued update
        // rewires them.
        spare(mComponents[index].getConverters());
        mComponents.erase(mComponents.begin() + std::ptrdiff_t(index));
        mExecuted.removeChild(index);
    }
    queueUpdateConnections();
}

void RootGenericModuleNode::doClearChildNodes(unsigned int childType) {
    if (childType != RootGenericModule::COMPONENTS_TO_EXECUTE) {
        GenericModuleNode::doClearChildNodes(childType);
        return;
    }
    // As in the removal of one component, the converters must outlive the entries until the update
    // has run.
    for (auto& entry : mComponents)
        spare(entry.getConverters());
    mComponents.clear();
    mExecuted.clearChildren();
    queueUpdateConnections();
}

// --- Connections ---

void RootGenericModuleNode::queueUpdateConnections() {
    mConnectionsDirty = true;
    // Tells the components now, although their inputs change later, at the next block.
    for (auto& entry : mComponents)
        entry.getNode()->onQueueUpdateConnections();
    engine::Processable::childProcessableWasInvalidated(this);
    // A node without a process function would not be called, and the update would stay pending.
    // Waking it gives the update a block to run in.
    if (!getProcessFunc().hasFunction())
        setSleepState(SleepState::Awake);
}

RootGenericModuleNode::ComponentAndConnections*
RootGenericModuleNode::getComponentConnections(ComponentNode const* node) {
    // The result points into mComponents and is valid until that list is changed or swapped. It is
    // null for a node that the module does not execute.
    for (auto& entry : mComponents) {
        if (entry.getNode() == node)
            return &entry;
    }
    return nullptr;
}

void RootGenericModuleNode::freeOutportConvertersFor(ComponentNode const* node) {
    // Moves the converters to the spares and frees none of them.
    if (ComponentAndConnections* entry = getComponentConnections(node))
        spare(entry->getConverters());
}

// First half of a mark and sweep: the flags are lowered here, raised again for each converter the
// wiring asks for, and freeUnusedOutportConverters() collects the rest.
void RootGenericModuleNode::clearWasOutportConverterUsedState() {
    for (auto& entry : mComponents)
        entry.getConverters().forEach([](OutportConverterUser& user) { user.setWasUsed(false); });
}

void RootGenericModuleNode::freeUnusedOutportConverters() {
    for (auto& entry : mComponents) {
        // Taking one out changes the list, so the search starts over until no unused converter is
        // left.
        while (OutportConverterUser* unused =
                   entry.getConverters().take([](OutportConverterUser const& user) { return !user.getWasUsed(); }))
            mSpareConverters.push(unused);
    }
    // What the update did not take goes back with the stock's block; without one the spares wait for
    // the next update (they are at most the converters in use before).
    if (mPendingStock != nullptr) {
        // The stock serves as a carrier: the leftovers leave the audio thread with it and are not
        // freed here.
        mSpareConverters.moveAllTo(mPendingStock->converters);
        NodeManager::retire(mPendingStock);
        mPendingStock = nullptr;
    }
}

void RootGenericModuleNode::spare(ConverterList& list) {
    list.moveAllTo(mSpareConverters);
}

size_t RootGenericModuleNode::getNumSpareConverters() const {
    size_t count = 0;
    mSpareConverters.forEach([&count](OutportConverterUser const&) { ++count; });
    return count;
}

void RootGenericModuleNode::adoptLists(ConverterStock& stock) {
    // assign fits: each of the stock's lists has more room than the list it takes over.
    if (stock.components.capacity() > mComponents.capacity()) {
        // Copies into the larger list and swaps, so the old, smaller storage ends up in the stock
        // and is released with it. Capacities are compared list by list, and a list that is not
        // larger is left alone.
        stock.components.assign(mComponents.begin(), mComponents.end());
        mComponents.swap(stock.components);
    }
    if (stock.functions.capacity() > mComponentFuncs.capacity()) {
        stock.functions.assign(mComponentFuncs.begin(), mComponentFuncs.end());
        mComponentFuncs.swap(stock.functions);
    }
    if (stock.flags.capacity() > mVoiceParallel.capacity()) {
        stock.flags.assign(mVoiceParallel.begin(), mVoiceParallel.end());
        mVoiceParallel.swap(stock.flags);
    }
}

void RootGenericModuleNode::adoptConverterStock(ConverterStock* stock) {
    if (stock == nullptr)
        return;
    adoptLists(*stock);
    // The converters become spares at once, but are connected only when the queued update asks for
    // their shape.
    stock->converters.moveAllTo(mSpareConverters);
    // The first stock is kept as the carrier for what the next update leaves over.
    if (mPendingStock == nullptr) {
        mPendingStock = stock;
        return;
    }
    NodeManager::retire(stock); // empty now; one block is enough to take the leftovers back
}

RootGenericModuleNode::ConverterStock*
RootGenericModuleNode::makeConverterStock(std::vector<ConverterShape> const& shapes, int count,
                                          size_t functions) const {
    auto* stock = new ConverterStock;
    // The node already has room for RESERVED_FUNCTIONS from init(), so larger lists are sent just
    // for modules beyond that.
    if (functions > RESERVED_FUNCTIONS) {
        stock->components.reserve(functions);
        stock->functions.reserve(functions);
        stock->flags.reserve(functions);
    }
    for (ConverterShape const& shape : shapes) {
        // Skips shapes that cannot be built: no placeholder source for the type, no input to feed,
        // or a mix of event and audio ports. For the others, count converters are made per shape.
        if (engine::getConverterPlaceholderSource(shape.fromType) == nullptr || shape.toType == NO_PORT ||
            engine::isEventPort(shape.fromType) != engine::isEventPort(shape.toType))
            continue;
        for (int i = 0; i < count; ++i)
            stock->converters.push(new OutportConverterUser(shape, getEnvironment()));
    }
    return stock;
}

void RootGenericModuleNode::updateProxyOutputs() {
    engine::AudioOutport const* audio = audioOutportOf(mAudioOutputProxy);
    // A missing proxy or a non-audio output becomes stereo silence, so the reader of getOutport(0)
    // finds a buffer.
    mAudioOutputProxyOutport.setTarget(audio != nullptr ? audio : &engine::NULLPORT_STEREO);
    auto const* notes = mNoteOutputProxy != nullptr
                            ? dynamic_cast<engine::EventOutport const*>(mNoteOutputProxy->getOutport(0))
                            : nullptr;
    mNoteOutputProxyOutport.setTarget(notes != nullptr ? notes : emptyNoteOutport());
}

bool RootGenericModuleNode::canPortTypeUseUnconnectedDefaultValue(engine::PortType type) {
    // Accepts types 0 to 3, the two parameter types, and types with both bits of 0x18000 set:
    // 0x18001 passes, 0x8001 does not. Of that last group takeDefaultValuePort() has a port for
    // 0x18001 alone and returns null for the others.
    return type <= 3 || type == INT_PARAMETER || type == BOOL_PARAMETER || (type & 0x18000) == 0x18000;
}

bool RootGenericModuleNode::canInportUseUnconnectedDefaultValue(ComponentNode const* component,
                                                                unsigned int port) const {
    return canPortTypeUseUnconnectedDefaultValue(component->getInPortType(port));
}

engine::Outport* RootGenericModuleNode::getUnconnectedDefaultValuePort(engine::PortType type, double value) {
    static constexpr int CHANNELS[] = {1, 2, 4, 8};
    // The type doubles as the index into CHANNELS, so type 2 makes a port with 4 channels.
    if (type <= 3)
        return createAudioPortWithDefaultValue(CHANNELS[type], value);
    if (type == INT_PARAMETER) {
        auto* port = new engine::DiscreteParameterOutport(type, 2);
        // The value is held by a single event, record 0, which takeDefaultValuePort() overwrites
        // when the port is reused. A fraction is cut off: 2.7 becomes 2.
        static_cast<engine::EventBuffer<engine::IntEvent>*>(port->getEventBuffer())
            ->addEvent(engine::IntEvent{INT_MIN, int32_t(value)});
        return port;
    }
    // Both types share one sort of port and one stock; any value other than 0 becomes true.
    if (type == BOOL_PARAMETER || type == 0x18001) {
        auto* port = new engine::DiscreteParameterOutport(BOOL_PARAMETER, 2);
        static_cast<engine::EventBuffer<engine::BoolEvent>*>(port->getEventBuffer())
            ->addEvent(engine::BoolEvent{INT_MIN, value != 0.0});
        return port;
    }
    return nullptr;
}

// The result is an index into mDefaultValueStock, and -1 means that no such port exists. Kinds 0
// to 3 are audio ports, 4 holds an integer event and 5 a boolean event; the casts in
// takeDefaultValuePort() rely on this split.
int RootGenericModuleNode::defaultValueKind(engine::PortType type) {
    if (type <= 3)
        return int(type);
    if (type == INT_PARAMETER)
        return 4;
    if (type == BOOL_PARAMETER || type == 0x18001)
        return 5;
    return -1;
}

engine::Outport* RootGenericModuleNode::takeDefaultValuePort(engine::PortType type, double value) {
    int const kind = defaultValueKind(type);
    // The list of ports in use has room for the whole stock; past that an input reads its own idea of
    // an unconnected input.
    if (kind < 0 || mDefaultValuePorts.size() == mDefaultValuePorts.capacity())
        return nullptr;
    std::vector<engine::Outport*>& stock = mDefaultValueStock[size_t(kind)];
    engine::Outport* port = nullptr;
    // With the stock of this kind used up, a port is made during the update. It joins the list in
    // use like the others and is deleted on its return if the stock is full by then.
    if (stock.empty()) {
        port = getUnconnectedDefaultValuePort(type, value);
    } else {
        port = stock.back();
        stock.pop_back();
        // A stocked port still carries the value of its last use, so the 8 floats are written
        // again.
        if (kind < 4) {
            engine::AudioBuffer* buffer = static_cast<engine::AudioOutport*>(port)->getBuffer();
            for (unsigned i = 0; i < 8; ++i)
                buffer->data()[i] = float(value);
            buffer->state = 0;
        } else {
            // Rewrites the existing record in place; adding an event would leave the old value in
            // front of the new one.
            auto* events = static_cast<engine::EventOutport*>(port)->getEventBuffer();
            if (kind == 4)
                static_cast<engine::IntEvent*>(events->getRecord(0))->value = int32_t(value);
            else
                static_cast<engine::BoolEvent*>(events->getRecord(0))->value = value != 0.0;
        }
    }
    // Recorded so that the next update can give the port back; the size check above guarantees the
    // room.
    mDefaultValuePorts.push_back({port, kind});
    return port;
}

engine::Outport* RootGenericModuleNode::getConvertedChildOutport(ComponentNode* source, unsigned int sourcePort,
                                                                 unsigned int voice, ComponentNode* target,
                                                                 unsigned int targetPort, bool highQuality) {
    // A monophonic source answers for voice 0 whatever voice is asked for. Eight voices of a
    // target reading it thus get the same key and share one converter.
    unsigned int const sourceVoice = source->areOutputsPolyphonic() ? voice : 0;
    engine::PortType const fromType = source->getOutPortType(sourcePort);
    engine::PortType const toType = target->getInPortType(targetPort);
    engine::Outport* outport = source->getVoiceOutport(sourcePort, sourceVoice);
    // With equal oversampling and compatible types the input reads the source directly, without a
    // converter.
    if (source->getOversampling() == target->getOversampling() && engine::isCompatible(fromType, toType))
        return outport;
    ComponentAndConnections* entry = getComponentConnections(source);
    // A source that the module does not execute has no entry to own a converter, so the input
    // stays unconnected.
    if (entry == nullptr)
        return nullptr;
    if (engine::OutportConverter* converter =
            entry->getOutportConverter(sourcePort, sourceVoice, target->getOversampling(), toType, highQuality))
        return converter->getOutport(0);
    ConverterShape const shape{source->getOversampling(), target->getOversampling(), fromType, toType, highQuality};
    // A spare has to match the whole shape, including the source's oversampling and type, because
    // reuse() changes none of these.
    OutportConverterUser* user =
        mSpareConverters.take([&shape](OutportConverterUser const& spare) { return spare.getShape() == shape; });
    if (user != nullptr) {
        user->reuse(outport, sourcePort, sourceVoice);
    } else {
        // No spare of the shape came from the object-manager thread: made here, and counted.
        mConverterStockMisses.store(getConverterStockMisses() + 1, std::memory_order_relaxed);
        engine::OutportConverter* converter = engine::createOutportConverter(
            outport, unsigned(source->getOversampling()), unsigned(target->getOversampling()), fromType, toType,
            getEnvironment(), highQuality);
        // No converter exists for this pair of types; null leaves the input unconnected.
        if (converter == nullptr)
            return nullptr;
        user = new OutportConverterUser(converter, sourcePort, sourceVoice, target->getOversampling(), toType,
                                        highQuality);
        // Without the shape this converter could not be found again once it has become a spare.
        user->setShape(shape);
    }
    // Stored with the source and not with the target: prepareComponentFuncs() runs it right after
    // the source, before later components read it.
    entry->addOutportConverter(user);
    return user->getConverter()->getOutport(0);
}

void RootGenericModuleNode::connect(ComponentNode* source, unsigned int sourcePort, ComponentNode* target,
                                    unsigned int targetPort, bool highQuality, double defaultValue) {
    engine::PortType const type = target->getInPortType(targetPort);
    if (type == NO_PORT)
        return;
    if (source == nullptr) {
        // An unconnected input reads a constant port holding its default value where its type has
        // one, and null otherwise.
        if (canInportUseUnconnectedDefaultValue(target, targetPort)) {
            target->connectInport(targetPort, takeDefaultValuePort(type, defaultValue));
        } else {
            target->connectInport(targetPort, nullptr);
        }
        return;
    }
    int const voices = getNumVoices();
    // Voice by voice wiring needs more than one voice; a module with a single voice takes the
    // plain path below, even for polyphonic components.
    if (voices > 1 && target->areInputsPolyphonic()) {
        for (int v = 0; v < voices; ++v)
            target->connectVoiceInport(
                targetPort, unsigned(v),
                getConvertedChildOutport(source, sourcePort, unsigned(v), target, targetPort, highQuality));
        return;
    }
    if (voices > 1 && source->areOutputsPolyphonic()) {
        target->connectInport(targetPort, nullptr); // a polyphonic output never feeds a monophonic input
        return;
    }
    target->connectInport(targetPort, getConvertedChildOutport(source, sourcePort, 0, target, targetPort, highQuality));
}

void RootGenericModuleNode::updateConnections() {
    clearWasOutportConverterUsedState();
    // The old default-value ports are set aside and not returned yet, since inputs still point to
    // them. During an update both sets are out: if 10 inputs used ports before and need them
    // again, 20 are taken for a moment.
    mRetiringDefaultValuePorts.swap(mDefaultValuePorts);
    if (mAudioInputProxy != nullptr)
        mAudioInputProxy->connectInport(0, &mAudioInputProxyOutport);
    if (mNoteInputProxy != nullptr)
        mNoteInputProxy->connectInport(0, &mNoteInputProxyOutport);
    for (auto& entry : mComponents) {
        ComponentNode* component = entry.getNode();
        // A component without such a settings node has no inputs to wire, but still gets its
        // process function chosen below.
        auto const* settings = dynamic_cast<ComponentSettingsNode const*>(component->getSettingsNode());
        size_t const inputs = settings != nullptr ? settings->getNumInports() : 0;
        for (size_t i = 0; i < inputs; ++i) {
            connect(settings->getConnectedFromComponent(i), unsigned(settings->getConnectedFromComponentPort(i)),
                    component, unsigned(i), settings->isConnectionHiqhQuality(i),
                    settings->getUnconnectedDoubleValue(i));
        }
        // Chosen after the inputs are connected, since the choice may depend on them.
        component->configureProcessFunc();
    }
    // Must come after the loop: a converter counts as unused only when no component has asked for
    // it.
    freeUnusedOutportConverters();
    updateProxyOutputs();
    // Now every wired input has its new port, so the old ones can go back and be rewritten for
    // others.
    returnDefaultValuePorts(mRetiringDefaultValuePorts);
}

void RootGenericModuleNode::flushOutputConverters(engine::Context const* context) {
    for (auto& entry : mComponents) {
        // prepareComponentFuncs() leaves out the converters of a component that has no function.
        // They are run once here after a rewire, so that their outputs hold converted data and not
        // what a former use left. The audio input proxy is excepted because its converters are in
        // the list anyway.
        if (entry.getNode() == mAudioInputProxy || entry.getNode()->getProcessFunc().hasFunction())
            continue;
        entry.getConverters().forEach([context](OutportConverterUser& user) {
            user.getConverter()->configureProcessFunc();
            user.getConverter()->process(context);
        });
    }
}

// --- Processing ---

void RootGenericModuleNode::prepareComponentFuncs() {
    // Flattens the components into one list, each followed by its converters, so that a component
    // placed later reads converted data of the same block.
    mComponentFuncs.clear();
    mVoiceParallel.clear();
    bool preventsSleeping = false;
    for (auto& entry : mComponents) {
        ComponentNode* node = entry.getNode();
        node->configureProcessFunc();
        engine::ProcessableAndProcessFunc const& chosen = node->getProcessFunc();
        // A component without a function is skipped together with its converters. The audio input
        // proxy is the exception: its own function may be missing, but its input changes every
        // block and must still be converted.
        if (chosen.hasFunction())
            mComponentFuncs.push_back({chosen.getTarget(), chosen.getFunction()});
        else if (node != mAudioInputProxy)
            continue;
        entry.getConverters().forEach([this](OutportConverterUser& user) {
            user.getConverter()->configureProcessFunc();
            engine::ProcessableAndProcessFunc const& converted = user.getConverter()->getProcessFunc();
            if (converted.getTarget() != nullptr || converted.hasFunction())
                mComponentFuncs.push_back({converted.getTarget(), converted.getFunction()});
        });
        preventsSleeping = preventsSleeping || node->preventsSleeping();
    }
    // A second pass, so that the flags line up with the functions by index, converters included. A
    // function may be split by voice only if it belongs to an atom that allows it, runs
    // polyphonically and has several voices and processors.
    for (ComponentFunc const& func : mComponentFuncs) {
        auto* atom = dynamic_cast<AbstractAtomNode*>(func.object);
        mVoiceParallel.push_back(atom != nullptr && atom->canProcessVoicesInParallel() &&
                                 atom->shouldProcessPolyphonic() && atom->getProcessors().size() > 1 &&
                                 atom->getNumVoices() > 1);
    }
    // A component that prevents sleeping also ends a countdown that is already running.
    if (preventsSleeping)
        setSleepState(SleepState::Awake);
    // chooseProcessFunc() looks at whether the list is empty, which may just have changed.
    engine::Processable::childProcessableWasInvalidated(this);
}

void RootGenericModuleNode::processf(engine::Context const* context) {
    // Set for the length of the block, because processVoice() runs on pool threads and gets no
    // context passed in.
    mCurrentContext = context;
    // Stopping and starting clears the buffers and puts the voices to sleep. It also marks the
    // function list dirty, so the list is rebuilt below before it runs.
    if (context->shouldClearAllBuffers()) {
        stopProcessing();
        startProcessing();
    }
    if (mConnectionsDirty) {
        updateConnections();
        // Lowered before the rebuild, so that an invalidation raised while it runs is kept for the
        // next block.
        mFunctionsDirty = false;
        prepareComponentFuncs();
        flushOutputConverters(context);
        // Lowered last, so that chooseProcessFunc() still sees pending work while the list is
        // being rebuilt, even if it comes out empty.
        mConnectionsDirty = false;
    } else if (mFunctionsDirty) {
        mFunctionsDirty = false;
        prepareComponentFuncs();
    }
    if (mProcessingStrategy == 1)
        voiceProcess();
    else
        straightProcess();
    // The check for silence starts only when no note output exists, neither input has data and no
    // voice is active. Quiet audio alone would not show that the module has nothing left to do.
    if (shouldAutoSleepBasedOnThreshold() && mNoteOutputProxy == nullptr && !mAudioInputHasRelevantData &&
        !mNoteInputHasRelevantData && mVoiceMask->getActiveVoices().empty())
        autoSleep(context);
    mCurrentContext = nullptr;
}

void RootGenericModuleNode::straightProcess() {
    for (ComponentFunc const& func : mComponentFuncs) {
        // An entry may have a target but no function, see the converters in
        // prepareComponentFuncs().
        if (func.function != nullptr)
            (func.object->*func.function)(mCurrentContext);
    }
}

base::core::ThreadPool* RootGenericModuleNode::pool() const {
    if (mPoolOverride != nullptr)
        return mPoolOverride;
    engine::Engine* engine = engine::Engine::getInstance();
    return engine != nullptr ? engine->getAudioPool() : nullptr;
}

void RootGenericModuleNode::voiceProcess() {
    size_t const n = mComponentFuncs.size();
    size_t j = 0;
    int sections = 0;
    while (j < n) {
        // A section needs two active voices to gain from threads. The limit also bounds the index
        // into mTasks; parallel functions beyond it run one after another like the others.
        if (mVoiceMask->getActiveVoices().size() >= 2 && sections < MAX_SECTIONS_PER_BLOCK && mVoiceParallel[j]) {
            runSection(j, sections);
            ++sections;
            // Skips what the section has done, the same run of set flags that processVoice()
            // walks. With flags 0, 1, 1, 0 the first function runs alone, one section covers the
            // second and third, and the last runs alone.
            while (j < n && mVoiceParallel[j])
                ++j;
            continue;
        }
        ComponentFunc const& func = mComponentFuncs[j];
        if (func.function != nullptr)
            (func.object->*func.function)(mCurrentContext);
        ++j;
    }
}

void RootGenericModuleNode::runSection(size_t first, int sectionNumber) {
    // Must be set before a task is queued, because processVoice() reads it on the helper threads.
    mFirstParallelFunction = uint32_t(first);
    auto const active = int(mVoiceMask->getActiveVoices().size());
    VoiceTask* task = mTasks[size_t(sectionNumber)];
    base::core::ThreadPool* threads = pool();
    // The calling thread takes part, hence the minus one: 3 active voices with enough threads give
    // 2 helpers. Without a pool there are none and this thread does all the voices.
    int const helpers = threads != nullptr ? std::min({active, MAX_SECTION_THREADS, threads->numThreads()}) - 1 : 0;
    task->reset(uint32_t(active));
    // Counts the helpers' runs and the one below before any is queued. Counting later would let a
    // fast helper lower the value first, and the destructor could take it for 0 while copies are
    // still out.
    mOutstandingRuns.fetch_add(helpers + 1, std::memory_order_acq_rel);
    for (int i = 0; i < helpers; ++i)
        threads->addWithoutSemRelease(task, false);
    // The tasks are queued without waking anyone and the threads are then released together.
    if (helpers > 0)
        threads->release(helpers);
    task->run();
    // The next function in the list may read what the section wrote, so all voices have to be
    // finished. A queued copy that found no work may still be waiting; mOutstandingRuns covers
    // that one.
    mCompletion.wait();
    ++mSectionsOnPool;
}

void RootGenericModuleNode::processVoice(int index) {
    // The index is a place among the active voices and not a voice number: with voices 0, 3 and 5
    // active, index 1 is voice 3.
    int const voice = mVoiceMask->getActiveVoices()[size_t(index)];
    size_t const n = mComponentFuncs.size();
    // One thread takes its voice through the whole section, so a component finds that voice's
    // output from the one before it ready, without waiting in between.
    for (size_t k = mFirstParallelFunction; k < n && mVoiceParallel[k]; ++k) {
        // The cast needs no check: the flag is set only for objects that prepareComponentFuncs()
        // found to be atoms.
        auto* atom = static_cast<AbstractAtomNode*>(mComponentFuncs[k].object);
        atom->getProcessors()[size_t(voice)]->process(mCurrentContext);
    }
}

void RootGenericModuleNode::autoSleep(engine::Context const* context) {
    engine::AudioBuffer const* output = mAudioOutputProxyOutport.getBuffer();
    uint32_t const frames = context->getLen();
    // A missing output buffer counts as quiet. With the threshold off this is false, and a running
    // countdown is cancelled below.
    if (isThresholdEnabled() && (output == nullptr || output->isQuieterThan(frames, mSleepThreshold))) {
        // The first quiet block just loads the countdown. With a timeout of 1000 frames and blocks
        // of 256, the next four leave 744, 488, 232 and -24, so the node sleeps at the fifth quiet
        // block.
        if (mSleepState == SleepState::Awake) {
            setSleepState(SleepState::FallingAsleep);
            mSleepCountDown = mSleepTimeout;
        } else if (mSleepState == SleepState::FallingAsleep) {
            mSleepCountDown -= int32_t(frames);
            if (mSleepCountDown > 0)
                return;
            // After a veto the node is fully awake again, and the next quiet block starts a new
            // countdown of full length.
            if (hasChildrenWhoPreventsSleeping()) {
                mSleepCountDown = 0;
                setSleepState(SleepState::Awake);
            } else {
                setSleepState(SleepState::Sleeping);
            }
        }
    } else if (mSleepState == SleepState::FallingAsleep) {
        // One block above the threshold cancels the countdown, so the quiet time has to be
        // unbroken.
        mSleepCountDown = 0;
        setSleepState(SleepState::Awake);
    }
}

} // namespace mvr::core
