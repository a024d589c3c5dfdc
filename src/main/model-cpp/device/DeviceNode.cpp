/*
 * Runs a device's contents between gates and switches that decide, block by block, whether the
 * processed signal or the delayed input leaves the device. The constructor makes the processors,
 * init wires them, and messages later replace the contents or change delay, activity and outputs.
 * Incoming notes reach the contents through the note mute, while the bypass paths take the input
 * through two delays. In a block the enable value and the mute run first, then the contents, then
 * the delays, the switches and the meter. Whatever changes the wiring also marks the cached input
 * list stale, and the next block rebuilds it.
 */
#include "src/main/model-cpp/device/DeviceNode.h"

#include "model-gen/mavro_core/EngineDeviceAudioSourceBase.h"
#include "model-gen/mavro_core/EngineDeviceNoteSourceBase.h"
#include "model-gen/mavro_core/ModulatorGridBase.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/processor/AudioSwitcherProcessor.h"
#include "src/main/cpp/processor/FixedDelayProcessor.h"
#include "src/main/cpp/processor/NoteMuteProcessor.h"
#include "src/main/cpp/processor/NoteSwitchProcessor.h"
#include "src/main/model-cpp/analysis/EngineSharedMemoryHelper.h"
#include "src/main/model-cpp/analysis/EngineSharedMemoryHelperNode.h"
#include "src/main/model-cpp/atoms/values/BooleanValueAtomNode.h"
#include "src/main/model-cpp/device/AuxiliaryDeviceGrid.h"
#include "src/main/model-cpp/device/AuxiliaryDeviceGridNode.h"
#include "src/main/model-cpp/device/Device.h"
#include "src/main/model-cpp/device/DeviceChainDelayLines.h"
#include "src/main/model-cpp/device/DeviceChainMeter.h"
#include "src/main/model-cpp/device/DeviceChainMeterNode.h"
#include "src/main/model-cpp/device/DeviceEnabledValueAtom.h"
#include "src/main/model-cpp/routing/IoBusNodes.h"
#include "src/main/model-cpp/routing/NoteRoutingNodes.h"

#include <cstring>

namespace mvr::core {

namespace {

constexpr engine::PortType STEREO_AUDIO = 1;
constexpr engine::PortType NOTES = 12;
constexpr engine::PortType BOOL_EVENTS = 25;

// The node of `object` built in place for its owner, when the object's node is of type Node; an object
// that already has a node keeps it and gives none here.
template <typename Node>
std::unique_ptr<Node> embeddedNodeOf(EngineObject* object) {
    // An object that already has a node must not get a second owner for it, so the caller receives
    // null and has to cope with a missing member.
    if (object == nullptr || object->hasNode())
        return nullptr;
    std::unique_ptr<EngineObjectNode> made(object->doCreateNode());
    auto* node = dynamic_cast<Node*>(made.get());
    if (node == nullptr)
        return nullptr;
    // Ownership moves only after the cast succeeded. With a node of another type the function has
    // already returned, and `made` has destroyed that node without the object ever being told of
    // it.
    made.release();
    std::unique_ptr<Node> owned(node);
    EngineObject::assignNodeCreatedInPlace(object, owned.get());
    return owned;
}

// The const_cast is there because getInport is called on a non-const processor; the connection is
// only read.
engine::Outport const* connectedTo(engine::Processor const& processor, unsigned int inport) {
    return const_cast<engine::Processor&>(processor).getInport(inport)->getConnected();
}

} // namespace

// Only makes the parts; no port is connected before init. With a null device the embedded nodes
// stay null and mActive stays false, and a missing enabled node later means that the device counts
// as switched on.
DeviceNode::DeviceNode(Device const* device, bool producesAudio, bool producesNotes)
    : ComponentNode(device), mAlwaysOn(BOOL_EVENTS, true), mProducesAudio(producesAudio),
      mProducesNotes(producesNotes) {
    if (device != nullptr) {
        mEnabled = embeddedNodeOf<BooleanValueAtomNode>(device->getEnabled());
        mOutputMeter = embeddedNodeOf<DeviceChainMeterNode>(device->getOutputMeter());
        mAudioSource = embeddedNodeOf<SelectableAudioSourceNode>(device->getDeviceOutputSource());
        mNoteSource = embeddedNodeOf<SelectableNoteSourceNode>(device->getDeviceNoteOutputSource());
        mModulatorGrid = embeddedNodeOf<AuxiliaryDeviceGridNode>(device->getModulatorGrid());
        mFlagHelper = EngineSharedMemoryHelperNode::createEmbedded(device->getEngineSharedMemoryHelper(), this, -1);
        mActive = device->getEffectiveActive();
    }
    mNoteMute = engine::createProcessor<engine::NoteMuteProcessor>(engine::portList(NOTES, BOOL_EVENTS),
                                                                   engine::portList(NOTES));
    // The port order here fixes the numbers used in the rest of the code: on both switches inport
    // 0 is the bypassed signal, 1 the processed one and 2 the enable switch. On the note mute, 0
    // is the notes and 1 the switch.
    mNoteSwitch = engine::createProcessor<engine::NoteSwitchProcessor>(engine::portList(NOTES, NOTES, BOOL_EVENTS),
                                                                       engine::portList(NOTES));
    mAudioSwitch = engine::createProcessor<engine::FadingAudioSwitcherProcessor>(
        engine::portList(STEREO_AUDIO, STEREO_AUDIO, BOOL_EVENTS), engine::portList(STEREO_AUDIO));
    mBypassDelay = engine::createProcessor<engine::FixedDelayProcessor>(engine::portList(STEREO_AUDIO),
                                                                        engine::portList(STEREO_AUDIO));
    mNoteDelay =
        engine::createProcessor<engine::NotePdcDelayProcessor>(engine::portList(NOTES), engine::portList(NOTES));
}

DeviceNode::~DeviceNode() {
    // Kept in a local because letGoOfContents still needs the member, which is cleared before the
    // node is given back or deleted.
    EngineObjectNode* held = mContentsNode;
    letGoOfContents();
    mContentsNode = nullptr;
    // Contents that still live take their node back; contents that went first (with the device, under a
    // node that came back) left it here, where nothing else would free it. A node without a model object
    // was never the device's contents' node.
    if (held != nullptr && held->getModelObject() != nullptr && !EngineObject::giveBackHeldNode(held))
        delete held;
}

void DeviceNode::letGoOfContents() {
    // The parent is cleared only while it is still this node, so contents that were adopted
    // elsewhere in the meantime keep their new parent.
    if (mContentsNode != nullptr && mContentsNode->getParentProcessable() == this)
        mContentsNode->setParentProcessable(nullptr);
}

void DeviceNode::beforeDeletion() {
    ComponentNode::beforeDeletion();
    letGoOfContents();
}

void DeviceNode::tellContentsInputRelevance() {
    if (ComponentNode* node = contents()) {
        node->setInputHasRelevantData(0, mAudioInputRelevant);
        node->setInputHasRelevantData(1, mNoteInputRelevant);
    }
}

ComponentNode* DeviceNode::contents() const {
    return mContentsNode != nullptr ? mContentsNode->asComponentNode() : nullptr;
}

void DeviceNode::init() {
    ComponentNode::init();
    auto const* device = static_cast<Device const*>(getModelObject());
    mContentsDelay = device != nullptr ? device->getDeviceContentsDelay() : 0;
    Component* contentsObject = device != nullptr ? device->getDeviceContents() : nullptr;
    mContentsNode = contentsObject != nullptr ? contentsObject->createEngineObjectNodeHierarchy() : nullptr;
    EngineObject::holdNodeInParent(mContentsNode);
    if (mContentsNode != nullptr) {
        // For a device built active this starts the node, and startProcessing starts the contents
        // along with it.
        activeChanged();
        mContentsNode->setParentProcessable(this);
    }

    // One port drives the note mute, both switches and mEnabledControl, so gates, fade and the
    // decision whether the contents run see the same change in the same block.
    engine::Outport const* enabled = mEnabled ? mEnabled->getOutport(0) : &mAlwaysOn;
    if (mEnabled)
        mEnabled->setParentProcessable(this);
    mNoteMute->setParentProcessable(this);
    mNoteSwitch->setParentProcessable(this);
    mNoteMute->connectInport(1, enabled);
    mNoteSwitch->connectInport(2, enabled);
    mEnabledControl.connect(enabled);

    // No lines are carried at this point, so the first delay goes through the setDelay overloads
    // that take only a length.
    setContentsDelay(mContentsDelay, nullptr);

    mAudioSwitch->connectInport(2, enabled);
    mAudioSwitch->setParentProcessable(this);
    mBypassDelay->setParentProcessable(this);
    mNoteDelay->setParentProcessable(this);
    // The bypassed notes come from the note delay, not from the input, so that they are held back
    // by the same number of samples as the bypassed audio.
    mNoteSwitch->connectInport(0, mNoteDelay->getOutport(0));

    // What other tracks pick up as this device's output.
    if (mAudioSource)
        mAudioSource->setOutportToRepresent(static_cast<engine::AudioOutport*>(mAudioSwitch->getOutport(0)));
    if (mNoteSource)
        mNoteSource->setNotePortToUse(static_cast<engine::EventOutport*>(mNoteSwitch->getOutport(0)));

    if (mOutputMeter) {
        mOutputMeter->connectAudioIn(static_cast<engine::AudioOutport const*>(mAudioSwitch->getOutport(0)));
        mOutputMeter->connectNoteIn(static_cast<engine::EventOutport const*>(mNoteSwitch->getOutport(0)));
        mOutputMeter->setParentProcessable(this);
    }
    // Comes last because it connects the switches' processed inputs from the contents and the
    // delays set up above.
    updateContentModule();
}

void DeviceNode::afterInit() {
    ComponentNode::afterInit();
    if (mEnabled)
        mEnabled->afterInit();
    if (mModulatorGrid) {
        mModulatorGrid->setParentProcessable(this);
        mModulatorGrid->afterInit();
        // The modulators' nodes are reached through the grid's playback devices and get their call
        // from here, after the grid's own.
        for (EngineObjectNode* modulator : mModulatorGrid->getPlaybackDevices().getChildren())
            modulator->afterInit();
    }
    if (mContentsNode != nullptr)
        mContentsNode->afterInit();
}

// Sets the audio and the note bypass to the same length, so that they stay aligned with each
// other. Both process functions are chosen again afterwards, and clearing mNoteDelayChosen makes
// processf choose the note delay's once more at the next block that uses it.
void DeviceNode::setContentsDelay(int32_t samples, DeviceChainDelayLines* lines) {
    mContentsDelay = samples;
    if (lines != nullptr) {
        mBypassDelay->setDelay(samples, lines->audio);
        mNoteDelay->setDelay(samples, lines->notes);
    } else {
        mBypassDelay->setDelay(samples);
        mNoteDelay->setDelay(samples);
    }
    mBypassDelay->configureProcessFunc();
    mNoteDelay->configureProcessFunc();
    mNoteDelayChosen = false;
}

void DeviceNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    bool const hasValue = arguments != nullptr && arguments->getCount() >= 1;
    // A message without arguments reads as false, just as it means no contents and a delay of 0 in
    // the cases below.
    auto flag = [&] { return hasValue && arguments->getBool(0); };
    switch (message) {
    case DEVICE_CONTENTS_MESSAGE:
        setContentModule(hasValue ? static_cast<EngineObjectNode*>(arguments->getPointer(0)) : nullptr);
        activeChanged();
        reconfigureAndNotifyParent();
        break;
    case DEVICE_CONTENTS_DELAY_MESSAGE:
        // The lines for the new delay come with the message: nothing is allocated or freed here.
        withCarriedDelayLines<DeviceChainDelayLines>(arguments, 1, [&](DeviceChainDelayLines& lines) {
            setContentsDelay(hasValue ? arguments->getInt(0) : 0, &lines);
        });
        updateOutputRoutingBasedOnProcessing();
        break;
    case EFFECTIVE_ACTIVE_MESSAGE:
        // Comes before the new value is stored and on every such message, also one that repeats
        // the current activity, so held notes are ended either way.
        mNoteMute->allNotesOff();
        mActive = flag();
        activeChanged();
        reconfigureAndNotifyParent();
        break;
    case HAS_AUDIO_OUTPUT_MESSAGE:
        mProducesAudio = flag();
        updateContentModule();
        updateOutputRoutingBasedOnProcessing();
        break;
    case HAS_NOTE_OUTPUT_MESSAGE:
        mProducesNotes = flag();
        updateContentModule();
        updateOutputRoutingBasedOnProcessing();
        break;
    default:
        ComponentNode::onMessage(message, arguments);
        break;
    }
}

void DeviceNode::setContentModule(EngineObjectNode* node) {
    // A message that names the current node skips the exchange and only wires it again. Otherwise
    // the old node is stopped and unparented while mContentsNode still points to it, since both
    // steps go through that member.
    if (node != mContentsNode) {
        // The replaced node is still alive here: its object queues its deletion after this message.
        if (ComponentNode* old = contents(); old != nullptr && old->isProcessing())
            old->stopProcessing();
        letGoOfContents();
        mContentsNode = node;
        mContentsRunning = false;
        if (mContentsNode != nullptr) {
            mContentsNode->setParentProcessable(this);
            // setDeviceInputHasRelevantData passes on changes only, so a new node would not learn
            // the present state without this call.
            tellContentsInputRelevance();
        }
    }
    updateContentModule();
}

engine::Outport* DeviceNode::getOutport(unsigned int index) {
    if (index == 0)
        return mProducesAudio ? mAudioSwitch->getOutport(0) : nullptr;
    // A device without note output still offers its notes when it has a delay: with 64 samples the
    // input notes leave here 64 samples late, with 0 the result is null.
    if (index == 1)
        return isNotePathActive() ? mNoteSwitch->getOutport(0) : nullptr;
    return nullptr;
}

void DeviceNode::connectInport(unsigned int index, engine::Outport const* outport) {
    if (index == 0) {
        auto const* audio = static_cast<engine::AudioOutport const*>(outport);
        if (audio != mAudioInput) {
            mAudioInput = audio;
            updateContentModule();
        }
    } else if (index == 1) {
        mNoteInput = static_cast<engine::EventOutport const*>(outport);
        // The note input feeds two paths: through the mute to the contents, and through the delay
        // to the bypass side of the note switch. Both must follow a change, a null port included.
        mNoteMute->connectInportAllowNull(0, outport);
        mNoteDelay->connectInportAllowNull(0, outport);
        mInputsStale = true;
    }
}

void DeviceNode::connectChainInputs(engine::AudioOutport const* audio, engine::EventOutport const* notes) {
    mChainAudioInput = audio;
    mChainNoteInput = notes;
    connectInport(0, audio);
    connectInport(1, notes);
}

engine::AudioOutport const* DeviceNode::audioInputOrSilence() const {
    return mAudioInput != nullptr ? mAudioInput : &engine::NULLPORT_STEREO;
}

bool DeviceNode::isNotePathActive() const {
    return mProducesNotes || mNoteDelay->getDelay() > 0;
}

// Connects the input to the contents and to the bypass. The contents get the audio undelayed, as
// their own latency is what the bypass delay makes up for. Without contents both sides of the
// audio switch read the plain input, so its position makes no difference.
void DeviceNode::updateContentModule() {
    engine::AudioOutport const* input = audioInputOrSilence();
    mAudioSwitch->connectInport(0, input);
    if (ComponentNode* node = contents()) {
        mBypassDelay->connectInport(0, input);
        mAudioSwitch->connectInport(0, mBypassDelay->getOutport(0));
        node->connectInport(0, input);
        node->connectInport(1, mNoteMute->getOutport(0));
        // Has to come before the routing update below, which asks whether the contents have a
        // process function and sends silence to the switch if they have none.
        node->configureProcessFunc();
    } else {
        mAudioSwitch->connectInport(1, input);
    }
    mAudioSwitch->configureProcessFunc();
    updateOutputRoutingBasedOnProcessing();
    mInputsStale = true;
}

// Three outcomes: the input itself without contents, the contents' outport 0 when they run and
// have a buffer, and silence in the remaining cases. Silence rather than the input keeps a device
// that gives no audio from passing its input on as processed signal.
engine::Outport const* DeviceNode::computeAudioPortBasedOnProcessing() const {
    ComponentNode* node = contents();
    if (node == nullptr)
        return audioInputOrSilence();
    if (mProducesAudio && node->getProcessFunc().hasFunction()) {
        auto const* out = static_cast<engine::AudioOutport const*>(node->getOutport(0));
        if (out != nullptr && out->getBuffer() != nullptr)
            return out;
    }
    return &engine::NULLPORT_STEREO;
}

engine::Outport const* DeviceNode::computeNotePortBasedOnProcessing() const {
    if (ComponentNode* node = contents(); node != nullptr && mProducesNotes) {
        auto const* out = static_cast<engine::EventOutport const*>(node->getOutport(1));
        if (out != nullptr && out->getEventBuffer() != nullptr)
            return out;
    }
    // Both signal inputs of the note switch then read the same delayed notes, so the input notes
    // pass on whether the device is on or off.
    return mNoteDelay->getOutport(0);
}

void DeviceNode::updateOutputRoutingBasedOnProcessing() {
    mAudioSwitch->connectInport(1, computeAudioPortBasedOnProcessing());
    mNoteSwitch->connectInport(1, computeNotePortBasedOnProcessing());
}

// Works out both ports afresh and compares them with the present connections; nothing is connected
// here.
bool DeviceNode::validateRoutings() const {
    return connectedTo(*mAudioSwitch, 1) == computeAudioPortBasedOnProcessing() &&
           connectedTo(*mNoteSwitch, 1) == computeNotePortBasedOnProcessing();
}

// The node needs a block of its own only if its contents or its meter have something to do;
// otherwise the empty result leaves it without a process function.
engine::ProcessableAndProcessFunc DeviceNode::chooseProcessFunc(engine::ProcessableOptions*) {
    ComponentNode* node = contents();
    if ((node != nullptr && node->getProcessFunc().hasFunction()) ||
        (mOutputMeter && mOutputMeter->getProcessFunc().hasFunction()))
        return engine::ProcessableAndProcessFunc::of(this, &DeviceNode::processf);
    return {};
}

void DeviceNode::processFuncChanged(engine::ProcessableAndProcessFunc& function) {
    setSharedMemoryData(function.hasFunction());
}

void DeviceNode::childProcessableWasInvalidated(engine::Processable*) {
    mInputsStale = true;
    // The child may have gained or lost its process function, which the port choice depends on, so
    // the routing is renewed before the parent is told.
    updateOutputRoutingBasedOnProcessing();
    reconfigureAndNotifyParent();
}

void DeviceNode::rebuildInputList() {
    mInputsStale = false;
    mInputCount = 0;
    // The enabled value comes before the mute because the mute reads its port in the same block.
    // The list holds copies of the process functions, hence the stale mark whenever one may have
    // changed.
    engine::Processable const* candidates[] = {mEnabled.get(), mNoteMute.get()};
    for (engine::Processable const* candidate : candidates)
        if (candidate != nullptr && !candidate->isDisabled() && candidate->getProcessFunc().hasFunction() &&
            mInputCount < mInputs.size())
            mInputs[mInputCount++] = candidate->getProcessFunc();
}

bool DeviceNode::isEnabled() const {
    return mEnabled ? mEnabled->getValue() : true;
}

bool DeviceNode::shouldContentsRun() const {
    // A change anywhere in the block keeps the contents running for that block, whatever the value
    // was at its start.
    bool const changed = mEnabledControl.hasEventsInThisBlock();
    if (isNotePathActive()) {
        // Notes that still sound, or an all-notes-off not yet carried out, keep the contents awake
        // after switching off. With none left, a device without audio output can sleep at once,
        // while one with audio goes on to the fade test.
        if (mNoteSwitch->hasPlayingNotes() || mNoteSwitch->isAllNotesOffPending() || changed || isEnabled())
            return true;
        if (!mProducesAudio)
            return false;
    } else if (!mProducesAudio) {
        return false;
    }
    // Without a change in the block the value at its start is the value now; the switcher's own state
    // would not do, as it is off until the switcher first ran.
    return mAudioSwitch->getMix() != 0.0f || changed || isEnabled();
}

// Audio thread.
void DeviceNode::processf(engine::Context const* context) {
    setSharedMemoryData(true);
    if (mInputsStale)
        rebuildInputList();
    ComponentNode* node = contents();
    if (node == nullptr) {
        mContentsRunning = false;
        return;
    }
    // These run before the decision below, which looks at this block's enable events, and before
    // the contents, which read the mute's output.
    for (unsigned int i = 0; i < mInputCount; ++i)
        mInputs[i].call(context);

    mContentsRunning = shouldContentsRun();
    if (mContentsRunning) {
        if (!node->isProcessing())
            node->startProcessing();
        node->process(context);
    } else if (node->isProcessing()) {
        // startProcessing starts the contents even if the device is switched off, so the first
        // block that finds nothing to run stops them here.
        node->stopProcessing();
    }

    if (isNotePathActive()) {
        if (!mNoteDelayChosen) {
            mNoteDelay->configureProcessFunc();
            mNoteDelayChosen = true;
        }
        // Follows the contents, whose note output the switch reads in this block, and runs the
        // delay first because the switch takes its bypassed notes from it.
        mNoteDelay->process(context);
        mNoteSwitch->process(context);
    }
    if (mProducesAudio) {
        // Notes count as well as audio. The delay is told, and its process function chosen again,
        // only when the combined state changes.
        bool const relevant = mAudioInputRelevant || mNoteInputRelevant;
        if (relevant != mBypassInputRelevant) {
            mBypassInputRelevant = relevant;
            mBypassDelay->setIsInputRelevant(relevant);
            mBypassDelay->configureProcessFunc();
        }
        // Runs while the device is on as well, so the line already holds the latest input when a
        // fade to the bypass begins.
        mBypassDelay->process(context);
        mAudioSwitch->process(context);
    }
    // The meter reads what the device puts out.
    if (mOutputMeter)
        mOutputMeter->process(context);
    // Only this block marks or ends the notes the two gates let through.
    mHoldsNotes = mNoteSwitch->hasPlayingNotes() || mNoteMute->hasPlayingNotes();
}

// Does nothing when the processing state already matches mActive, so repeated messages neither
// start nor stop the node twice.
void DeviceNode::activeChanged() {
    if (mActive && !isProcessing())
        startProcessing();
    else if (!mActive && isProcessing())
        stopProcessing();
}

void DeviceNode::startProcessing() {
    ComponentNode::startProcessing();
    if (ComponentNode* node = contents(); node != nullptr && !node->isProcessing())
        node->startProcessing();
    if (mOutputMeter)
        mOutputMeter->startProcessing();
    setSharedMemoryData(true);
}

// Undoes startProcessing in reverse: the flag is cleared first and the base class is stopped last,
// after the contents and the meter.
void DeviceNode::stopProcessing() {
    setSharedMemoryData(false);
    if (ComponentNode* node = contents(); node != nullptr && node->isProcessing())
        node->stopProcessing();
    if (mOutputMeter)
        mOutputMeter->stopProcessing();
    ComponentNode::stopProcessing();
}

bool DeviceNode::hasPlayingNotes() const {
    return mHoldsNotes;
}

std::bitset<engine::PassedNoteKeys::KEYS> DeviceNode::getPlayingNotes() const {
    return mNoteSwitch->getPlayingNotes();
}

void DeviceNode::killAllInputNotes() {
    mNoteMute->allNotesOff();
}

bool DeviceNode::haveConnectedInputs() const {
    // The note input counts as connected if either of the two processors it feeds has a port.
    return mAudioInput != nullptr || connectedTo(*mNoteMute, 0) != nullptr || connectedTo(*mNoteDelay, 0) != nullptr;
}

void DeviceNode::setDeviceInputHasRelevantData(bool audio, bool notes) {
    if (audio == mAudioInputRelevant && notes == mNoteInputRelevant)
        return;
    mAudioInputRelevant = audio;
    mNoteInputRelevant = notes;
    // The contents are told first because their process function may depend on relevance, and both
    // the routing and this node's own choice look at it.
    tellContentsInputRelevance();
    updateOutputRoutingBasedOnProcessing();
    configureProcessFunc();
}

void DeviceNode::clearBuffers() {
    mClearBuffersPending = true;
    mNoteMute->allNotesOff();
    if (ComponentNode* node = contents())
        node->clearBuffers();
}

void DeviceNode::setSharedMemoryData(bool processing) {
    if (!mFlagHelper)
        return;
    // With no helper or no address nothing is written. The cell is untyped memory, so the value is
    // copied in as the bytes of an int32_t.
    if (void* cell = mFlagHelper->getAddress(sizeof(int32_t))) {
        int32_t const value = processing ? 1 : 0;
        std::memcpy(cell, &value, sizeof value);
    }
}

} // namespace mvr::core
