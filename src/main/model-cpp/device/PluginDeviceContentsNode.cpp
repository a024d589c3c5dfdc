/*
 * Runs one hosted plug-in on the audio thread. Messages from the contents bring the host proxy,
 * the audio context and the settings; on each chunk processf fills the context with parameter
 * values, audio, notes and transport data, lets the plug-in process, and passes its output through
 * the fade, the output chains or stereo buffer, and the output effect slot. Readers connect to two
 * forwarding outports, whose targets change with the effect chain. Start, stop, sleep, restart,
 * unload and host death all meet in mAudioContext, mStarted, mHostDied and mFade. init and then
 * afterInit build and connect the part nodes, and until SET_HOST_PROXY delivers a context the node
 * yields silence and sleeps.
 */
#include "src/main/model-cpp/device/PluginDeviceContentsNode.h"

#include "base/core/Exception.h"
#include "base/core/OutputStream.h"
#include "base/core/StandardStreams.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/Engine.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/model-cpp/device/NestedDeviceChainSlot.h"
#include "src/main/model-cpp/device/NestedDeviceChainSlotNode.h"
#include "src/main/model-cpp/device/PluginDeviceContents.h"
#include "src/main/model-cpp/device/PluginDeviceParameterAtomNode.h"
#include "src/main/model-cpp/device/PluginMultioutDeviceChainContainer.h"
#include "src/main/model-cpp/device/PluginMultioutDeviceChainContainerNode.h"
#include "src/main/model-cpp/device/PluginRootGenericModule.h"
#include "src/main/model-cpp/device/PluginRootGenericModuleNode.h"
#include "src/main/model-cpp/routing/EngineDeviceMidiNoteDestination.h"
#include "src/main/model-cpp/routing/NoteRoutingNodes.h"
#include "src/main/model-cpp/routing/PluginAudioSidechainRoutingComponent.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

namespace mvr::core {

namespace {

// Falls back to 48000 when there is no engine, no context or no positive rate yet, so the fade in
// the constructor gets a usable rate. A rate of 44099.7 is rounded to 44100.
float sampleRateOfEngine() {
    engine::Engine* engine = engine::Engine::getInstance();
    engine::Context const* context = engine != nullptr ? engine->getContext() : nullptr;
    double const rate = context != nullptr && context->getSampleRate() > 0 ? context->getSampleRate() : 48000.0;
    return float(std::lround(rate));
}

void printLine(char const* text) {
    base::core::getOut()->writeLine(base::core::String(text));
}

// A note value of the plug-in's in [0, 1]; NaN is 0.
float unitValue(float value) {
    // The comparison comes first because NaN fails it and so ends as 0; a plain std::clamp would
    // let NaN through.
    return value > 0.0f ? std::min(value, 1.0f) : 0.0f;
}

// A pressure record: the only kind whose note events are not bounded by two (the converter updates the
// key on every channel that holds it, and pending ramp ends fall due on the way).
bool isPressure(PluginHostEvent const& event) {
    // The mask removes the channel from the status byte: 0xA3, key pressure on channel index 3,
    // becomes 0xA0 and matches. Channel pressure (0xD0) does not count here.
    if (event.kind == PluginHostEvent::MIDI)
        return (event.data.midi[0] & 0xF0) == 0xA0;
    return event.kind == PluginHostEvent::NOTE_EXPRESSION &&
           event.data.note.expressionType == PluginHostEvent::PRESSURE;
}

// The node of one of the contents' parts, built here when the part had none; null without the part.
template <typename Node>
Node* partNode(pindra::core::ModelObject* part, bool& owned) {
    // The caller must keep the value of owned beside the pointer: the destructor deletes a part's
    // node only when it was built here. A node of the wrong type that somebody else owns is left
    // alone and the result is merely null.
    owned = false;
    auto* object = dynamic_cast<EngineObject*>(part);
    EngineObjectNode* node = object != nullptr ? EngineObject::partNodeFor(object, owned) : nullptr;
    auto* typed = dynamic_cast<Node*>(node);
    if (typed == nullptr && owned) {
        // Not a node this node can drive: it goes again at once.
        EngineObject::releaseNodeFromParent(object);
        delete node;
        owned = false;
    }
    return typed;
}

} // namespace

// Reads the settings straight from the contents, because the messages only carry changes made
// later. A setting added here therefore needs both its initial value in this list and its case in
// onMessage. Without an auto-suspend mode the id is 2, which lets the plug-in be suspended, since
// shouldSuspend refuses for id 0.
PluginDeviceContentsNode::PluginDeviceContentsNode(PluginDeviceContents const* contents)
    : ComponentNodeWithChildren(contents), mSupportsMpe(contents->getSupportsMpe()), mForceMpe(contents->getForceMpe()),
      mSupportsNoteExpressions(contents->getSupportsVst3NoteExpressions()),
      mMpePitchBendRange(contents->getMpePitchBendRange()),
      mTransportTimeAlignmentDelay(contents->getTransportTimeAlignmentDelay()),
      mAutoSuspend(contents->getAutoSuspend() != nullptr ? contents->getAutoSuspend()->getId() : 2),
      mFade(sampleRateOfEngine(), 1.0f, 1.0f), mAudioOut(uint32_t(engine::core::MAX_INTERNAL_BLOCK_SIZE), 2) {
    // Room is taken in advance because rebuildChildFunctions fills this vector on the audio
    // thread, where growing it would allocate.
    mChildFunctions.reserve(RESERVED_CHILD_FUNCTIONS);
    mNoteToMidi.setPitchBendRange(mMpePitchBendRange);
    updateMpeAndNoteExpressionsSupportState();
}

// Creates the parameter nodes and then the nodes of the optional parts. A part the contents lack
// leaves a null pointer, which is why the uses further down check for it.
void PluginDeviceContentsNode::init() {
    ComponentNodeWithChildren::init();
    auto* contents = const_cast<PluginDeviceContents*>(static_cast<PluginDeviceContents const*>(getModelObject()));
    initChildType(PluginDeviceContents::PARAMETERS, contents->getParametersRelationship());
    // The larger of the two counts wins, so a plug-in that starts with more parameters than the
    // fixed reserve still has room for each of their process functions.
    mChildFunctions.reserve(std::max(RESERVED_CHILD_FUNCTIONS, mParameters.getChildCount()));
    if (auto* destination = dynamic_cast<EngineObject*>(contents->getMidiNoteDestination()))
        mMidiNoteDestination = destination->createEngineObjectNodeHierarchy();
    if (auto* root = dynamic_cast<EngineObject*>(contents->getPluginRootGenericModule())) {
        mRootModule = dynamic_cast<PluginRootGenericModuleNode*>(EngineObject::partNodeFor(root, mOwnsRootModule));
        if (mRootModule != nullptr) {
            mRootModule->setDeviceType(contents->getDeviceType() != nullptr ? contents->getDeviceType()->getId() : 0);
            mRootModule->setParentProcessable(this);
        }
    }
    if ((mSidechain = partNode<EngineObjectNode>(contents->getAudioSidechainRoutingComponent(), mOwnsSidechain)))
        mSidechain->setParentProcessable(this);
    if ((mOutputChains =
             partNode<PluginMultioutDeviceChainContainerNode>(contents->getOutputChains(), mOwnsOutputChains)))
        mOutputChains->setParentProcessable(this);
    if ((mOutputFxSlot = partNode<NestedDeviceChainSlotNode>(contents->getOutputFxChain(), mOwnsOutputFxSlot))) {
        // The effect slot reads the plug-in's own buffer, not mAudioResult: that port may forward
        // to the slot's output, and the slot would then feed itself.
        mOutputFxSlot->connectInport(0, &mAudioOut);
        connectOutputEffectChainNotes();
        mOutputFxSlot->setParentProcessable(this);
        mOutputFxSlot->configureProcessFunc();
    }
    updateResultOutports();
}

// Second pass, once the nodes of init exist: the parts finish their own set-up before their
// process functions are configured, and the note converter learns its destination. The result
// ports are aimed again at the end, since their targets depend on whether the slot has a chain by
// now.
void PluginDeviceContentsNode::afterInit() {
    ComponentNodeWithChildren::afterInit();
    for (EngineObjectNode* child : mParameters.getChildren())
        child->afterInit();
    if (mMidiNoteDestination != nullptr)
        mMidiNoteDestination->setParentProcessable(this);
    mNoteToMidi.setMidiNoteDestination(dynamic_cast<EngineDeviceMidiNoteDestinationNode*>(mMidiNoteDestination));
    if (mRootModule != nullptr) {
        mRootModule->afterInit();
        mRootModule->prepareComponentFuncs();
        mRootModule->setParentProcessable(this);
    }
    if (mSidechain != nullptr) {
        mSidechain->afterInit();
        mSidechain->configureProcessFunc();
    }
    if (mOutputChains != nullptr) {
        mOutputChains->afterInit();
        mOutputChains->configureProcessFunc();
    }
    if (mOutputFxSlot != nullptr) {
        mOutputFxSlot->afterInit();
        mOutputFxSlot->configureProcessFunc();
    }
    updateResultOutports();
}

// Deletes just the part nodes built here. Value lists still queued were handed over as owned
// pointers and can no longer be sent back, so they are freed here. The queue is a ring: with room
// for 8, first index 6 and 3 pending, the slots visited are 6, 7 and 0.
PluginDeviceContentsNode::~PluginDeviceContentsNode() {
    if (mOwnsOutputFxSlot)
        delete mOutputFxSlot;
    if (mOwnsOutputChains)
        delete mOutputChains;
    if (mOwnsSidechain)
        delete mSidechain;
    if (mOwnsRootModule)
        delete mRootModule;
    for (size_t i = 0; i < mPendingCount; ++i)
        delete mPending[(mPendingFirst + i) % PENDING_LIST_ROOM];
}

// Gives the slot number passed to beginCallsFromAudioThread. Without multicore processing it is 0;
// with it, worker 3 gets 4 and an index of -1 gets 0.
int PluginDeviceContentsNode::getEngineThreadId() {
    engine::Engine* engine = engine::Engine::getInstance();
    if (engine == nullptr || !engine->useMulticoreProcessing())
        return 0;
    // Slot 0 is the device thread's, which runs tasks of a parallel pass beside the workers (its own
    // index is -1), and worker i takes slot i + 1: two devices processed at the same time never share one.
    return std::max(0, engine->getCurrentWorkerThreadId() + 1);
}

// Hands out the forwarding ports rather than the real ones, so a reader that connected once keeps
// a valid pointer when updateResultOutports switches between the plug-in's buffers and the effect
// chain's. Other indexes give null.
engine::Outport* PluginDeviceContentsNode::getOutport(unsigned int index) {
    if (index == 0)
        return &mAudioResult;
    if (index == 1)
        return &mNotesResult;
    return nullptr;
}

// A plug-in without note output lets its incoming notes through to the effect chain. The choice
// rests on mHasNoteOutput and mNoteInput, so this has to be called again whenever either of them
// changes.
void PluginDeviceContentsNode::connectOutputEffectChainNotes() {
    if (mOutputFxSlot != nullptr)
        mOutputFxSlot->connectInport(1, mHasNoteOutput ? &mNoteOut : mNoteInput);
}

// A slot without a chain counts as no effects, and the ports then show the plug-in's own output.
// The casts rely on the slot having audio at outport 0 and notes at outport 1.
void PluginDeviceContentsNode::updateResultOutports() {
    bool const throughChain = mOutputFxSlot != nullptr && mOutputFxSlot->getChain() != nullptr;
    mAudioResult.setTarget(throughChain ? static_cast<engine::AudioOutport const*>(mOutputFxSlot->getOutport(0))
                                        : &mAudioOut);
    mNotesResult.setTarget(throughChain ? static_cast<engine::EventOutport const*>(mOutputFxSlot->getOutport(1))
                                        : &mNoteOut);
}

// Index 0 must be an audio port and index 1 an event port: the casts do not check it. The note
// port is kept in several places, here, in the converter, in the root module and possibly in the
// effect slot, and they have to be changed together or one would go on reading the old port.
void PluginDeviceContentsNode::connectInport(unsigned int index, engine::Outport const* outport) {
    if (index == 0) {
        mAudioInput = static_cast<engine::AudioOutport const*>(outport);
        if (mRootModule != nullptr)
            mRootModule->connectInport(0, outport);
    } else if (index == 1) {
        mNoteInput = static_cast<engine::EventOutport const*>(outport);
        mNoteToMidi.setNoteInput(mNoteInput);
        if (mRootModule != nullptr)
            mRootModule->connectInport(1, outport);
        // With note output the slot already reads mNoteOut, which a new note input does not
        // affect.
        if (!mHasNoteOutput)
            connectOutputEffectChainNotes();
    } else {
        assert(!"Not implemented");
    }
}

// Audio thread from here on.

engine::ProcessableAndProcessFunc PluginDeviceContentsNode::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &PluginDeviceContentsNode::processf);
}

// Returning early when already disabled keeps the parent from being reconfigured on repeated
// calls. While the node is disabled no chunk can be relied on to finish a fade, which is why
// requestRestart treats that state separately.
void PluginDeviceContentsNode::sleep() {
    if (isDisabled())
        return;
    setDisabled(true);
    reconfigureAndNotifyParent();
}

void PluginDeviceContentsNode::wakeUp() {
    if (!isDisabled())
        return;
    setDisabled(false);
    reconfigureAndNotifyParent();
}

// Just marks the function list as stale; processf rebuilds it before its next use. A child that
// now has something to run also wakes the node, since a sleeping node would not get to call it.
void PluginDeviceContentsNode::childProcessableWasInvalidated(engine::Processable* child) {
    mChildrenChanged = true;
    if (child != nullptr && child->getProcessFunc().hasFunction() && isDisabled())
        wakeUp();
}

// Inputs other than 0 (audio) and 1 (notes) are ignored, and an unchanged flag triggers no check.
void PluginDeviceContentsNode::setInputHasRelevantData(int input, bool hasData) {
    bool& flag = input == 0 ? mAudioInputRelevant : mNoteInputRelevant;
    if (input != 0 && input != 1)
        return;
    bool const changed = flag != hasData;
    flag = hasData;
    if (changed)
        checkIfSleepModeShouldBeUpdated();
}

// Sets both flags before the check, so a change of the two leads to one check instead of two.
void PluginDeviceContentsNode::setDeviceInputHasRelevantData(bool audio, bool notes) {
    bool const changed = audio != mAudioInputRelevant || notes != mNoteInputRelevant;
    mAudioInputRelevant = audio;
    mNoteInputRelevant = notes;
    if (changed)
        checkIfSleepModeShouldBeUpdated();
}

// Works in one direction: relevant input wakes the node, but its absence does not put it to sleep
// here. That is left to shouldSuspend, which first waits for the plug-in's tail to fade away.
void PluginDeviceContentsNode::checkIfSleepModeShouldBeUpdated() {
    if (isDisabled() && (mAudioInputRelevant || mNoteInputRelevant))
        wakeUp();
}

// The plug-in itself is not started here. processf does that inside its bracket of audio-thread
// calls, on a chunk where mStarted differs from mDeviceActive.
void PluginDeviceContentsNode::startProcessing() {
    ComponentNodeWithChildren::startProcessing();
    if (mRootModule != nullptr)
        mRootModule->setSleepState(SleepState::Awake);
    if (mOutputChains != nullptr)
        mOutputChains->startProcessing();
    if (mOutputFxSlot != nullptr)
        mOutputFxSlot->startProcessing();
    // Brings the gain back up after a restart, which left it at 0.
    mFade.setTarget(1.0f);
}

// The buffer is cleared first so that readers do not repeat the last chunk while nothing is
// processed. The plug-in is stopped last, and that step also answers a restart still waiting.
void PluginDeviceContentsNode::stopProcessing() {
    mAudioOut.getBuffer()->clear();
    if (mRootModule != nullptr)
        mRootModule->setSleepState(SleepState::Sleeping);
    if (mOutputChains != nullptr)
        mOutputChains->stopProcessing();
    if (mOutputFxSlot != nullptr)
        mOutputFxSlot->stopProcessing();
    stopPlugin();
}

// Stops the plug-in at most once per start, because mStarted is cleared before the call and stays
// cleared if the call fails. A failure shows either as an exception or through hasFailed; both
// drop the context and mark the host dead. The bracket of audio-thread calls is closed on either
// path.
void PluginDeviceContentsNode::stopPlugin() {
    ComponentNodeWithChildren::stopProcessing();
    if (mAudioContext && !mHostDied && mStarted) {
        mStarted = false;
        try {
            mAudioContext->beginCallsFromAudioThread(getEngineThreadId());
            mAudioContext->doStopProcessing();
            mAudioContext->endCallsFromAudioThread();
            if (mAudioContext->hasFailed()) {
                dropAudioContext();
                mHostDied = true;
            }
        } catch (base::core::IOException const&) {
            mAudioContext->endCallsFromAudioThread();
            dropAudioContext();
            mHostDied = true;
        }
    }
    // Stands outside the block above on purpose: a waiting restart is answered even when there was
    // no running plug-in to stop, or when the stop failed. Otherwise the contents would wait for
    // READY_TO_RESTART_PROCESSING in vain.
    if (mRestartRequested)
        sendReadyToRestart();
}

void PluginDeviceContentsNode::dropAudioContext(bool alsoHostProxy) {
    // The references go back to the contents, which let them go on the object-manager thread: they may be
    // the last ones of a context or of a dead host's proxy, whose destruction frees, locks and joins.
    PluginAudioContext* context = mAudioContext.get();
    ::PluginHostProxy* proxy = alsoHostProxy ? mHostProxy.get() : nullptr;
    // The converter holds a plain pointer to the context, so it has to forget it before the
    // reference is given up, and before the early return.
    mNoteToMidi.setAudioContext(nullptr);
    if (context == nullptr && proxy == nullptr)
        return;
    // The extra reference is taken before the members are cleared, so the count cannot reach zero
    // on this thread. With this node as the last holder it goes from 1 to 2 and back to 1, and
    // that last reference travels with the message.
    if (context != nullptr)
        context->incrementRefCount();
    if (proxy != nullptr)
        proxy->incrementRefCount();
    mAudioContext = nullptr;
    if (alsoHostProxy)
        mHostProxy = nullptr;
    // A message the contents never take (they are being destroyed) keeps the two: a leak of a host that is
    // gone anyway, rather than its destruction here.
    sendMessage(PluginDeviceContents::RETURN_HOST, engine::Arguments::createWithPointer(context)->addPointer(proxy));
}

// The context goes back before the answer is sent, so the contents receive RETURN_HOST ahead of
// READY_TO_RESTART_PROCESSING. Clearing the flag ensures one answer per request, and the jump to 0
// lets the restarted plug-in come in from silence.
void PluginDeviceContentsNode::sendReadyToRestart() {
    printLine("Sending ready to restart processing");
    dropAudioContext();
    mRestartRequested = false;
    mFade.jump(0.0f);
    sendMessage(PluginDeviceContents::READY_TO_RESTART_PROCESSING, nullptr);
}

void PluginDeviceContentsNode::sendReadyToRestartProcessingIfNeeded() {
    if (mRestartRequested)
        sendReadyToRestart();
}

// Three cases. A plug-in that is stopped or asleep has no chunk in which to fade, so the answer
// goes out at once. One already at gain 0 is stopped immediately. Otherwise the fade to 0 begins
// here and processf stops the plug-in in the chunk that completes it.
void PluginDeviceContentsNode::requestRestart() {
    printLine("PluginDeviceContentsNode request restart processing");
    if (!mStarted || isDisabled()) {
        printLine("PluginDeviceContentsNode not processing so sending ready to restart processing message");
        dropAudioContext();
        sendMessage(PluginDeviceContents::READY_TO_RESTART_PROCESSING, nullptr);
        return;
    }
    // Must be set before stopPlugin, which sends the answer only if it finds this flag.
    mRestartRequested = true;
    if (mFade.value() == 0.0f) {
        stopPlugin();
    } else {
        printLine("Starting fade out because request restart processing");
        mFade.setTarget(0.0f);
    }
}

// Note expressions take precedence over forced MPE, and the two modes are never on together.
// Support true with force true gives note expressions alone; support false with force true gives
// MPE; both false gives neither.
void PluginDeviceContentsNode::updateMpeAndNoteExpressionsSupportState() {
    mNoteToMidi.clearSetupSent();
    // The plug-in's own MPE support does not choose the mode: only forcing it does.
    mNoteToMidi.setModes(!mSupportsNoteExpressions && mForceMpe, mSupportsNoteExpressions);
}

// Messages with too few arguments are ignored, except that a note destination without a value
// means none. This runs on the audio thread, so pointers that arrive here are kept or sent back to
// the contents, not freed.
void PluginDeviceContentsNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    bool const hasValue = arguments != nullptr && arguments->getCount() >= 1;
    switch (message) {
    case PluginDeviceContents::SET_TRANSPORT_TIME_ALIGNMENT_DELAY:
        if (hasValue)
            mTransportTimeAlignmentDelay = arguments->getInt(0);
        break;
    case PluginDeviceContents::SET_MIDI_NOTE_DESTINATION:
        mMidiNoteDestination = hasValue ? static_cast<EngineObjectNode*>(arguments->getPointer(0)) : nullptr;
        if (mMidiNoteDestination != nullptr)
            mMidiNoteDestination->setParentProcessable(this);
        mNoteToMidi.setMidiNoteDestination(dynamic_cast<EngineDeviceMidiNoteDestinationNode*>(mMidiNoteDestination));
        break;
    case PluginDeviceContents::SET_SUPPORTS_MPE:
    case PluginDeviceContents::SET_SUPPORTS_NOTE_EXPRESSIONS:
    case PluginDeviceContents::SET_FORCE_MPE:
        if (hasValue) {
            bool const flag = arguments->getBool(0);
            if (message == PluginDeviceContents::SET_SUPPORTS_MPE)
                mSupportsMpe = flag;
            else if (message == PluginDeviceContents::SET_FORCE_MPE)
                mForceMpe = flag;
            else
                mSupportsNoteExpressions = flag;
            updateMpeAndNoteExpressionsSupportState();
        }
        break;
    case PluginDeviceContents::SET_MPE_PITCH_BEND_RANGE:
        if (hasValue) {
            mMpePitchBendRange = arguments->getInt(0);
            mNoteToMidi.setPitchBendRange(mMpePitchBendRange);
        }
        break;
    case PluginDeviceContents::SET_AUTO_SUSPEND:
        if (hasValue) {
            mAutoSuspend = arguments->getInt(0);
            // Id 0 means the plug-in may not be suspended. shouldSuspend prevents the next sleep,
            // but one that is already asleep has to be woken here.
            if (mAutoSuspend == 0)
                wakeUp();
        }
        break;
    case PluginDeviceContents::SET_HOST_PROXY:
        if (arguments != nullptr && arguments->getCount() >= 3) {
            // Each pointer came with a reference for this node: take our own, then drop that one.
            auto* proxy = static_cast<::PluginHostProxy*>(arguments->getPointer(0));
            auto* context = static_cast<PluginAudioContext*>(arguments->getPointer(1));
            // What this node still holds goes back to the model: its last reference must not go here.
            if ((mAudioContext && mAudioContext.get() != context) || (mHostProxy && mHostProxy.get() != proxy))
                dropAudioContext(true);
            // The assignments take this node's references first; after that, dropping the ones
            // that came with the message cannot bring a count to zero.
            mHostProxy = proxy;
            mAudioContext = context;
            if (proxy != nullptr)
                proxy->decrementRefCount();
            if (context != nullptr)
                context->decrementRefCount();
            mHasNoteOutput = arguments->getBool(2);
            connectOutputEffectChainNotes();
            mNoteToMidi.setAudioContext(mAudioContext.get());
            // A new context lifts an earlier host death. mStarted is cleared because this context
            // has not been started yet, so processf will start it, and the node must be woken
            // because it went to sleep while it had no context.
            mHostDied = false;
            mStarted = false;
            wakeUp();
        }
        break;
    case PluginDeviceContents::SET_MAIN_INPUT_CHANNELS:
        if (arguments != nullptr && arguments->getCount() >= 2) {
            mMainInput[0] = arguments->getInt(0);
            mMainInput[1] = arguments->getInt(1);
        }
        break;
    case PluginDeviceContents::SET_SIDECHAIN_INPUT_CHANNELS:
        if (arguments != nullptr && arguments->getCount() >= 2) {
            mSidechainInput[0] = arguments->getInt(0);
            mSidechainInput[1] = arguments->getInt(1);
        }
        break;
    case PluginDeviceContents::SET_NOT_AUTOMATABLE_VALUES:
        if (hasValue) {
            auto* list = static_cast<std::vector<std::pair<int32_t, float>>*>(arguments->getPointer(0));
            if (list == nullptr)
                break;
            if (mPendingCount == PENDING_LIST_ROOM) {
                // No room left: the list goes back unapplied rather than being freed here.
                sendMessage(PluginDeviceContents::RETURN_NOT_AUTOMATABLE_VALUES,
                            engine::Arguments::createWithPointer(list));
                break;
            }
            // Appends to the ring: with room for 8, first index 6 and 3 lists pending, the new one
            // goes into slot (6 + 3) % 8 = 1. From here until it is returned the list belongs to
            // this node.
            mPending[(mPendingFirst + mPendingCount) % PENDING_LIST_ROOM] = list;
            ++mPendingCount;
        }
        break;
    case PluginDeviceContents::HOST_PROXY_DIED:
        // A message about an earlier proxy must not end the current host, so the pointers are
        // compared. The last condition keeps a null pointer from matching an empty mHostProxy.
        if (hasValue && arguments->getPointer(0) == mHostProxy.get() && mHostProxy) {
            dropAudioContext(true);
            mHostDied = true;
            mStarted = false;
        }
        break;
    case PluginDeviceContents::RESTART_PROCESSING:
        requestRestart();
        break;
    case PluginDeviceContents::UNLOAD_PLUGIN:
        // Stops the plug-in directly instead of through stopPlugin, which would also stop the
        // children and could send a restart answer. A failed stop needs no mark here, since
        // context and proxy are given up right afterwards.
        if (hasValue) {
            mUnloadRequestId = arguments->getInt(0);
            if (mStarted && mAudioContext && !mHostDied) {
                mStarted = false;
                try {
                    mAudioContext->beginCallsFromAudioThread(getEngineThreadId());
                    mAudioContext->doStopProcessing();
                    mAudioContext->endCallsFromAudioThread();
                } catch (base::core::IOException const&) {
                    mAudioContext->endCallsFromAudioThread();
                }
            }
            mStarted = false;
            // Has to come before PLUGIN_RELEASED: on that message the contents let the host unload
            // the instance, so this node must hold nothing of it by then.
            dropAudioContext(true);
            sendMessage(PluginDeviceContents::PLUGIN_RELEASED, engine::Arguments::createWithInt(mUnloadRequestId));
        }
        break;
    case PluginDeviceContents::SET_WINDOW_OPEN:
        if (hasValue) {
            // Closing the window does not put the plug-in to sleep; it only removes one of the
            // objections in shouldSuspend.
            mWindowOpen = arguments->getBool(0);
            if (mWindowOpen)
                wakeUp();
        }
        break;
    default:
        ComponentNodeWithChildren::onMessage(message, arguments);
        break;
    }
}

NodeChildContainerBase* PluginDeviceContentsNode::getChildContainer(unsigned int childType) const {
    return childType == PluginDeviceContents::PARAMETERS
               ? const_cast<NodeChildContainer<EngineObjectNode>*>(&mParameters)
               : nullptr;
}

// The process functions are not collected here but once at the start of the next chunk, so adding
// 200 parameters in a row costs a single rebuild.
void PluginDeviceContentsNode::doAddChildNode(unsigned int childType, EngineObjectNode* child, size_t index) {
    if (childType != PluginDeviceContents::PARAMETERS)
        return;
    mParameters.addChild(child, index);
    child->setParentProcessable(this);
    if (auto* parameter = dynamic_cast<PluginDeviceParameterAtomNode*>(child))
        parameter->setParentAndIndex(this, index);
    mChildrenChanged = true;
}

// The removed child's function still stands in mChildFunctions at this point. The flag makes
// processf rebuild the list before it calls anything from it; without the flag a node that is gone
// would be called.
void PluginDeviceContentsNode::doRemoveChildNode(unsigned int childType, EngineObjectNode* child, size_t index) {
    if (childType != PluginDeviceContents::PARAMETERS)
        return;
    mParameters.removeChild(child, index);
    mChildrenChanged = true;
}

void PluginDeviceContentsNode::doClearChildNodes(unsigned int childType) {
    if (childType != PluginDeviceContents::PARAMETERS)
        return;
    mParameters.clearChildren();
    mChildrenChanged = true;
}

// Leaves out children that are disabled or have nothing to run. Clearing a vector keeps its
// capacity, so refilling it allocates nothing as long as the reserved room suffices.
void PluginDeviceContentsNode::rebuildChildFunctions() {
    mChildrenChanged = false;
    mChildFunctions.clear();
    for (EngineObjectNode* child : mParameters.getChildren())
        if (child != nullptr && !child->isDisabled() && child->getProcessFunc().hasFunction())
            mChildFunctions.push_back(child->getProcessFunc());
}

// Adds a value to the chunk's automation events, merged with the last event if that one is for the
// same parameter. The value is limited to 0 to 1 and the index has to fit 16 bits. When the
// context has no event to give, the value is dropped.
void PluginDeviceContentsNode::sendParameterValueToPlugin(unsigned offset, int parameterIndex, float value,
                                                          bool knownToPlugin) {
    value = std::clamp(value, 0.0f, 1.0f);
    if (!mAudioContext)
        return;
    auto const index = uint16_t(parameterIndex);
    auto const word = uint16_t((offset & PluginAutomationEvent::SAMPLE_OFFSET_MASK) |
                               (knownToPlugin ? PluginAutomationEvent::NOT_FOR_EDITOR : 0));
    if (PluginAutomationEvent* last = mAudioContext->getLastAutomationInputEvent();
        last && last->parameterIndex == index) {
        unsigned const lastOffset = last->sampleOffsetAndFlags & PluginAutomationEvent::SAMPLE_OFFSET_MASK;
        // Two values for the same sample become one event: the later value wins and brings its own
        // editor flag with it.
        if (lastOffset == (offset & PluginAutomationEvent::SAMPLE_OFFSET_MASK)) {
            last->value = value;
            last->sampleOffsetAndFlags = word;
            return;
        }
        // Keeps a parameter's consecutive events in time order and free of repeats. After an event
        // at offset 32 with value 0.5, one at offset 16 is dropped as too late, and one at offset
        // 64 is dropped if its value is still within AUTOMATION_EPSILON of 0.5.
        if (lastOffset > offset || std::fabs(last->value - value) < AUTOMATION_EPSILON)
            return;
    }
    if (PluginAutomationEvent* event = mAudioContext->addAutomationInputEvent()) {
        event->value = value;
        event->parameterIndex = index;
        event->sampleOffsetAndFlags = word;
    }
}

// Applies a limited number of queued lists per chunk, to bound the work on the audio thread; the
// rest wait for the next chunk. If two of the lists taken hold the same parameter, only the later
// value is sent: {3, 0.2} followed by {3, 0.8} sends 0.8 alone.
void PluginDeviceContentsNode::sendNotAutomatableParameterValues() {
    size_t const count = std::min(mPendingCount, PENDING_LISTS_PER_CHUNK);
    for (size_t i = 0; i < count; ++i) {
        auto* list = mPending[(mPendingFirst + i) % PENDING_LIST_ROOM];
        for (auto const& [index, value] : *list) {
            bool laterHasIt = false;
            for (size_t j = i + 1; j < count && !laterHasIt; ++j)
                for (auto const& entry : *mPending[(mPendingFirst + j) % PENDING_LIST_ROOM])
                    if (entry.first == index) {
                        laterHasIt = true;
                        break;
                    }
            if (!laterHasIt)
                sendParameterValueToPlugin(0, index, value, true);
        }
        // The list may go back already, because the search above only looks at later lists, so
        // nothing reads this one again.
        sendMessage(PluginDeviceContents::RETURN_NOT_AUTOMATABLE_VALUES, engine::Arguments::createWithPointer(list));
    }
    mPendingFirst = (mPendingFirst + count) % PENDING_LIST_ROOM;
    mPendingCount -= count;
}

// An unconnected input is replaced by the shared null port. Main channels {0, 1} are filled as a
// stereo pair, {0, -1} as mono into channel 0, and a missing first channel skips the main input.
// The indexes are checked against the context on each chunk, because they come in a message
// separate from the one that brings the context.
void PluginDeviceContentsNode::copyInputs(engine::Context const* context) {
    unsigned const frames = std::min<unsigned>(context->getLen(), unsigned(mAudioContext->getBufferLength()));
    int const channels = mAudioContext->getNumInputChannels();
    float** inputs = mAudioContext->getInputChannels();
    engine::AudioBuffer const* input = mAudioInput != nullptr ? mAudioInput->getBuffer() : nullptr;
    if (input == nullptr)
        input = engine::NULLPORT_STEREO.getBuffer();
    if (mMainInput[0] >= 0 && mMainInput[0] < channels) {
        if (mMainInput[1] >= 0 && mMainInput[1] < channels && channels > 1) {
            float* pair[2] = {inputs[mMainInput[0]], inputs[mMainInput[1]]};
            input->toChannelArray(pair, frames);
        } else {
            input->toChannelArrayMono(inputs[mMainInput[0]], frames);
        }
    }
    copySidechain(context, frames);
}

// Does nothing without a valid left channel, and then the routing component is not run either.
// Otherwise the component is processed first, so that its port holds this chunk's audio when it is
// read.
void PluginDeviceContentsNode::copySidechain(engine::Context const* context, unsigned frames) {
    int const channels = mAudioContext->getNumInputChannels();
    float** inputs = mAudioContext->getInputChannels();
    int32_t const left = mSidechainInput[0];
    int32_t const right = mSidechainInput[1];
    if (left < 0 || left >= channels)
        return;
    bool const stereo = right >= 0 && right < channels;
    engine::AudioBuffer const* routed = nullptr;
    if (mSidechain != nullptr) {
        mSidechain->process(context);
        // The component's outport forwards to the one that holds the routed audio.
        auto const* port = static_cast<engine::AudioOutport const*>(mSidechain->getOutport(0));
        routed = port != nullptr ? port->getBuffer() : nullptr;
    }
    if (routed == nullptr) {
        // The channels must be overwritten even when nothing is routed, or the plug-in would be
        // given whatever was left in them.
        std::memset(inputs[left], 0, frames * sizeof(float));
        if (stereo)
            std::memset(inputs[right], 0, frames * sizeof(float));
        return;
    }
    if (stereo) {
        float* pair[2] = {inputs[left], inputs[right]};
        routed->toChannelArray(pair, frames);
    } else {
        routed->toChannelArrayMono(inputs[left], frames);
    }
}

// Describes the transport as it was d samples ago, to match audio that reaches the plug-in late.
// The delay lines are read backwards from the end of the chunk: with d = 100 and 64 frames, the
// first frame lies 163 samples back and the last one 100. A negative alignment delay counts as 0.
void PluginDeviceContentsNode::preparePluginContext(engine::Context const* context) {
    PluginTransportInfo* info = mAudioContext->getTransportInfo();
    if (info == nullptr)
        return;
    int const d = std::max(0, mTransportTimeAlignmentDelay);
    int const n = int(context->getLen());
    int64_t const oldest = std::max<int64_t>(0, int64_t(d) + n - 1);
    int64_t const newest = d;
    engine::TypedDelay<engine::BeatTime> const* beats = context->getDelayedBeatTimesA();
    engine::TypedDelay<char> const* flags = context->getDelayedPlaying();
    engine::TypedDelay<double> const* tempos = context->getDelayedDoubles();

    std::memset(info, 0, sizeof *info);
    info->sampleRate = context->getSampleRate();
    info->tempo = tempos != nullptr ? tempos->getDelayed(oldest) : context->getTempoAt(0);
    bool playing = false;
    int32_t bits = 0;
    if (flags != nullptr) {
        // Either end of the chunk is enough, so a chunk in which the transport starts or stops
        // still counts as playing.
        playing = (flags->getDelayed(oldest) & 1) != 0 || (flags->getDelayed(newest) & 1) != 0;
        // These two bits are looked for at each sample, since one that is set for a single sample
        // in mid-chunk would be missed by reading the ends alone.
        for (int s = 0; s < n; ++s) {
            char const f = flags->getDelayed(int64_t(d) + n - 1 - s);
            if ((f & 2) != 0)
                bits |= PluginTransportInfo::TRANSPORT_FLAG_2;
            if ((f & 4) != 0)
                bits |= PluginTransportInfo::TRANSPORT_FLAG_4;
        }
    } else {
        playing = context->isPlaying();
    }
    // The position is taken over only while playing; when stopped, the plug-in keeps seeing the
    // last one. Beat times are fixed-point numbers with 32 fractional bits, so 0x180000000 becomes
    // 1.5.
    if (playing) {
        mHeldBeatPosition = beats != nullptr ? double(beats->getDelayed(oldest)) * 0x1p-32
                                             : double(context->getBeatTimeAt(0)) * 0x1p-32;
        // The delay is converted to seconds, 480 samples at 48000 being 0.01 s, and the result is
        // kept from going below zero near the start.
        mHeldSeconds = std::max(0.0, context->getTimeInSeconds() - double(d) / context->getSampleRate());
        mHeldSamplePosition = std::max<int64_t>(0, int64_t(context->getSampleTime()) - d);
        bits |= PluginTransportInfo::PLAYING;
    }
    info->songPositionInQuarterNotes = mHeldBeatPosition;
    info->songPositionInSeconds = mHeldSeconds;
    info->songPositionInSamples = mHeldSamplePosition;
    info->systemTimeInNanoseconds = double(context->getWallClockNanos());
    info->barStartInQuarterNotes = 0;
    info->loopStartInQuarterNotes = double(context->getLoopStart()) * 0x1p-32;
    info->loopEndInQuarterNotes = double(context->getLoopEnd()) * 0x1p-32;
    info->inputLatency = d;
    // Adds the processing delay still to come after this plug-in to the audio device's latency
    // beyond one chunk. A total delay of 1000 with d = 200, and a device latency of 512 with 64
    // frames, give 800 + 448 = 1248. Neither part may go negative and reduce the other.
    info->outputLatency =
        std::max(0, context->getTotalProcessingDelay() - d) + std::max(0, context->getAudioIoLatency() - n);
    if (context->isLoopEnabled())
        bits |= PluginTransportInfo::LOOP_ACTIVE;
    if (context->isRecording())
        bits |= PluginTransportInfo::RECORDING;
    if (context->getWriteArrangerAutomation())
        bits |= PluginTransportInfo::WRITING_ARRANGER_AUTOMATION;
    info->flags = bits;
    engine::TimeSignature const signature = context->getTimeSignature();
    info->timeSignatureNumerator = uint16_t(signature.getNumerator());
    // The signature stores the denominator as a power of two: an exponent of 3 gives 8.
    info->timeSignatureDenominator = uint16_t(1u << signature.getDenominatorExponent());
    info->tickRate = int16_t(signature.getTickRate());
    info->recordingStartSample = int16_t(context->getRecordingWasStartedAt());
    info->recordingStopSample = int16_t(context->getRecordingWasStoppedAt());
}

void PluginDeviceContentsNode::applyFade(unsigned frames) {
    if (!mFade.isFading())
        return;
    int const channels = mAudioContext->getNumOutputChannels();
    float** outputs = mAudioContext->getOutputChannels();
    // Each channel starts from the same copy of the fade, so they all get the same gain curve and
    // the fade advances by one chunk, not by one chunk per channel.
    engine::FadeComputer const start = mFade;
    for (int c = 0; c < channels; ++c) {
        mFade = start;
        mFade.process(outputs[c], 1, outputs[c], frames, 1);
    }
    // Without output channels the fade still has to advance, or a restart waiting for it to end
    // would never be answered.
    if (channels == 0)
        mFade.skip(int(frames));
}

void PluginDeviceContentsNode::takeOutput(engine::Context const* context, unsigned frames) {
    engine::AudioBuffer* out = mAudioOut.getBuffer();
    int const channels = mAudioContext->getNumOutputChannels();
    // With output chains, these take over the plug-in's channels and write to the main buffer
    // themselves. Their own report of silence then drives the counter in place of the peak
    // measured below.
    if (mOutputChains != nullptr && mOutputChains->hasChains()) {
        mOutputChains->setPluginOutputs(mAudioContext->getOutputChannels(), channels, out);
        mOutputChains->processf(context);
        if (mOutputChains->outputsWereSilent()) {
            mSilenceCounter += frames;
            out->clear();
        } else {
            mSilenceCounter = 0;
        }
        return;
    }
    if (channels == 0) {
        if (mAudioInput != nullptr && mAudioInput->getBuffer() != nullptr)
            out->copyTo(*mAudioInput->getBuffer(), frames);
        else
            out->clear();
        return;
    }
    float** outputs = mAudioContext->getOutputChannels();
    // A plug-in with a single output channel feeds it to both sides.
    float const* pair[2] = {outputs[0], outputs[channels > 1 ? 1 : 0]};
    float const peak = out->fromChannelArrayWithMaxAsOutput(pair, frames);
    // Output below the threshold is replaced by exact silence and its length added to the counter,
    // which shouldSuspend compares with two seconds. One louder chunk sets the count back to 0.
    if (peak < SILENCE_PEAK) {
        mSilenceCounter += frames;
        out->clear();
    } else {
        mSilenceCounter = 0;
    }
}

void PluginDeviceContentsNode::takeNoteOutput(engine::Context const* context) {
    auto* buffer = mNoteOut.getEventBuffer();
    buffer->clear();
    mNoteOutputConverter.beforeProcess(context, mNoteOut);
    // The host writes the count into its slot: never more records than the slot's array holds (the
    // context bounds it by the output maximum). Each record is copied out of the slot once and only the
    // copy is checked and used: its offset, channel and key, and its velocity or pressure, which reaches
    // the note events in [0, 1] (NaN as 0) whatever the plug-in wrote.
    int const count = std::min(mAudioContext->getNumOutputEvents(), mAudioContext->getMaxOutputEvents());
    PluginHostEvent const* events = mAudioContext->getOutputEvents();
    int const last = std::max(0, int(context->getLen()) - 1);
    int previous = 0;
    for (int i = 0; i < count && events != nullptr; ++i) {
        PluginHostEvent const event = copyFromSlot(events[i]);
        // Forces the offsets into the chunk and into rising order: in a chunk of 64 frames, 10, 5
        // and 900 become 10, 10 and 63.
        int const offset = std::max(previous, std::min(int(event.sampleOffset), last));
        previous = offset;
        engine::time_fx1616 const time = offset << 8;
        int const channel = event.data.note.channel;
        int const key = event.data.note.key;
        float const value = unitValue(event.data.note.value);
        // Channels and keys outside MIDI's are the plug-in's fault: skipped, never thrown for.
        bool const noteFits = channel >= 0 && channel < 16 && key >= 0 && key < 128;
        // The outport never grows here: a pressure goes on only while the room left keeps that of the
        // note starts and ends of the records after it, and of the chunk's last ramp ends.
        int const room = int(buffer->getCapacity()) - int(buffer->getCount());
        // Room set aside for what follows. For the second of five records three are still to come,
        // which at two events each makes 6, plus the ramp ends. Dropping a pressure loses one
        // update, while dropping a note end would leave a note hanging.
        int const keptForLater = MOST_EVENTS_OF_A_NOTE * (count - 1 - i) + MOST_RAMP_ENDS_AT_THE_END;
        if (isPressure(event) && room < MOST_EVENTS_OF_A_PRESSURE + keptForLater)
            continue;
        switch (event.kind) {
        case PluginHostEvent::MIDI: {
            engine::MidiEvent midi;
            midi.time = time;
            // Packs the three bytes with the status lowest: 0x90, 0x3C, 0x64 become 0x643C90.
            midi.midi = event.data.midi[0] | (event.data.midi[1] << 8) | (event.data.midi[2] << 16);
            mNoteOutputConverter.processMidiEvent(mNoteOut, midi);
            break;
        }
        case PluginHostEvent::NOTE_ON:
            if (noteFits)
                mNoteOutputConverter.processNoteOn(mNoteOut, time, unsigned(channel), unsigned(key), value);
            break;
        case PluginHostEvent::NOTE_OFF:
            if (noteFits)
                mNoteOutputConverter.processNoteOff(mNoteOut, time, unsigned(channel), unsigned(key), value);
            break;
        case PluginHostEvent::NOTE_EXPRESSION:
            if (noteFits && event.data.note.expressionType == PluginHostEvent::PRESSURE)
                mNoteOutputConverter.processNotePressure(mNoteOut, time, unsigned(channel), unsigned(key), value);
            break;
        default:
            break;
        }
    }
    mNoteOutputConverter.afterProcess(context, mNoteOut);
}

// Suspending needs agreement from several sides. A result of 1, an open window, auto-suspend id 0,
// a plug-in with note output, or a parameter node that prevents sleeping each rule it out, however
// long the silence has lasted.
bool PluginDeviceContentsNode::shouldSuspend(int result) const {
    if (result == 1 || mWindowOpen || mAutoSuspend == 0 || mHasNoteOutput)
        return false;
    if (!mChildFunctions.empty())
        for (EngineObjectNode* child : mParameters.getChildren())
            if (auto* node = child != nullptr ? child->asComponentNode() : nullptr; node && node->preventsSleeping())
                return false;
    engine::Engine* engine = engine::Engine::getInstance();
    double const rate = engine != nullptr && engine->getContext() != nullptr
                            ? engine->getContext()->getSampleRate()
                            : double(mFade.speed() > 0 ? 49.999996f / mFade.speed() : 48000.0f);
    // The counter is in samples and must exceed two seconds: at 48000 that is more than 96000,
    // which chunks of 64 frames reach with the 1501st silent one in a row.
    return mSilenceCounter > int64_t(2.0 * rate);
}

// The targets are set anew on each chunk because the slot may have gained or lost its chain, and
// because silenceAndSleep points them at the plug-in's own buffers.
void PluginDeviceContentsNode::processOutputEffectChain(engine::Context const* context) {
    updateResultOutports();
    if (mOutputFxSlot != nullptr && mOutputFxSlot->getProcessFunc().hasFunction())
        mOutputFxSlot->process(context);
}

// Both buffers are emptied before sleeping because the ports can still be read while processf no
// longer refills them.
void PluginDeviceContentsNode::silenceAndSleep() {
    mAudioOut.getBuffer()->clear();
    mNoteOut.getEventBuffer()->clear();
    // The output effect chain did not run: what it still holds is not this chunk's.
    mAudioResult.setTarget(&mAudioOut);
    mNotesResult.setTarget(&mNoteOut);
    sleep();
}

// Keeps mHostProxy, unlike the handling of HOST_PROXY_DIED, so that this message can still be
// matched when it arrives and the proxy then goes back to the contents. mHostDied stays set until
// SET_HOST_PROXY brings a new context.
void PluginDeviceContentsNode::hostDied() {
    dropAudioContext();
    mStarted = false;
    mHostDied = true;
    silenceAndSleep();
}

// One chunk. The order matters: old events are cleared before new ones are written, inputs and
// transport are filled before the plug-in runs, and its output is faded before it is measured and
// passed on to the effects. The root module runs even when there is no context.
void PluginDeviceContentsNode::processf(engine::Context const* context) {
    if (mRootModule != nullptr)
        mRootModule->process(context);
    if (!mAudioContext || mHostDied) {
        silenceAndSleep();
        return;
    }
    unsigned const frames = std::min<unsigned>(context->getLen(), unsigned(mAudioContext->getBufferLength()));
    bool wentToSleep = false;
    try {
        mAudioContext->beginCallsFromAudioThread(getEngineThreadId());
        // Starts the plug-in in the same bracket of calls as its first chunk. The counter begins
        // at 0 so that silence from before the start cannot suspend it early.
        if (mDeviceActive != mStarted) {
            mStarted = mDeviceActive;
            if (mStarted) {
                mAudioContext->doStartProcessing();
                mSilenceCounter = 0;
            }
        }
        // The context's lists are reused, so last chunk's events would be played again. Clearing
        // has to come before the pending parameter values and the note converter write into them.
        mAudioContext->clearAutomationEvents();
        mAudioContext->clearInputEvents();
        mAudioContext->clearOutputEvents();

        if (mChildrenChanged)
            rebuildChildFunctions();
        for (engine::ProcessableAndProcessFunc const& function : mChildFunctions)
            function.call(context);
        sendNotAutomatableParameterValues();

        copyInputs(context);
        if (mNoteInput != nullptr || mMidiNoteDestination != nullptr)
            mNoteToMidi.convert(context);
        preparePluginContext(context);

        // Relevant input restarts the count of silence, so a plug-in that stays quiet while it is
        // being fed is not suspended.
        bool const relevant = mAudioInputRelevant || mNoteInputRelevant;
        if (relevant)
            mSilenceCounter = 0;
        engine::Engine* engine = engine::Engine::getInstance();
        // Without an engine the chunk counts as real time.
        bool const realtime = engine == nullptr || !engine->isRenderingOffline();
        int const result = mAudioContext->doProcessAudio(frames, relevant, realtime);
        // A context in a host process fails without throwing (an exception allocates): what the slot
        // holds now is not this plug-in's output of this chunk, so none of it goes on, nor into the
        // output effect chain, whose delays and reverbs would keep it.
        if (mAudioContext->hasFailed()) {
            mAudioContext->endCallsFromAudioThread();
            hostDied();
            return;
        }

        // Has to precede takeOutput, because the output chains and the stereo buffer read the
        // plug-in's channels directly.
        applyFade(frames);
        if (result == 1)
            mSilenceCounter = 0;
        takeOutput(context, frames);
        if (mHasNoteOutput && mAudioContext->getMaxOutputEvents() > 0)
            takeNoteOutput(context);
        processOutputEffectChain(context);

        if (shouldSuspend(result)) {
            // The stop belongs inside the bracket of audio-thread calls that is still open here.
            // If it fails without throwing, the check after the try block deals with it.
            if (mStarted) {
                mStarted = false;
                mAudioContext->doStopProcessing();
            }
            if (!isDisabled()) {
                sleep();
                wentToSleep = true;
            }
        }
        mAudioContext->endCallsFromAudioThread();
    } catch (base::core::IOException const&) {
        // The host is gone for this node until a new IO state comes; the calls are ended on this path too.
        if (mAudioContext)
            mAudioContext->endCallsFromAudioThread();
        hostDied();
        return;
    }
    // A stop that failed after the output was taken: the host is gone from here on.
    if (mAudioContext && mAudioContext->hasFailed()) {
        hostDied();
        return;
    }
    // The chunk that ended the fade keeps its output: it already falls to silence.
    if (!mFade.isFading() && mFade.target() == 0.0f && isProcessing())
        stopPlugin();
    // A plug-in may fall asleep in the middle of the fade for a restart. No further chunk would
    // then complete that fade, so the answer is sent now. If stopPlugin has already sent it, the
    // flag is clear and nothing goes out twice.
    if (wentToSleep)
        sendReadyToRestartProcessingIfNeeded();
}

} // namespace mvr::core
