/*
 * Processes a device chain and then an optional mixer, and points two proxy outports at the result
 * or back at the inputs. The choice rests on mActive and on whether the two children have a
 * process function. updateProxyOutports, shouldBypass and processf test that same condition, so a
 * change to one has to be made in the others. Whatever can alter the condition, such as a message,
 * a new connection or an invalidated child, ends in updateProxyOutports, since readers of the
 * outports would otherwise follow an outdated target.
 */
#include "src/main/model-cpp/device/NestedDeviceChainNode.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/device/DeviceChain.h"
#include "src/main/model-cpp/device/DeviceChainDelayLines.h"
#include "src/main/model-cpp/device/DeviceChainNode.h"
#include "src/main/model-cpp/device/NestedDeviceChain.h"
#include "src/main/model-cpp/device/NestedDeviceChainContainerNode.h"
#include "src/main/model-cpp/track/DeviceChainMixerModule.h"
#include "src/main/model-cpp/track/MixerModuleNode.h"

namespace mvr::core {

namespace {

constexpr engine::PortType STEREO_AUDIO = 1;
constexpr engine::PortType NOTES = 12;
constexpr engine::PortType NO_PORT = 29;

} // namespace

// The proxies start on the silent stereo port and the dummy note port, so they have a target
// before init chooses the real one. A chain without a device chain in the model leaves
// mDeviceChain null, which is why later uses test it.
NestedDeviceChainNode::NestedDeviceChainNode(NestedDeviceChain const* chain)
    : ComponentNode(chain), mAudioOut(&engine::NULLPORT_STEREO), mNotesOut(engine::EventOutport::getDummyOutport()) {
    if (DeviceChain* deviceChain = chain->getDeviceChain()) {
        mDeviceChain = new DeviceChainNode(deviceChain);
        // The node is constructed directly here, so the model object has to be told which node is
        // its own.
        EngineObject::assignNodeCreatedInPlace(deviceChain, mDeviceChain);
    }
    // Made here, taken when the chain first gets a dedicated note input: the audio thread, which applies
    // that message, allocates nothing.
    mSpareNoteInput = std::make_unique<engine::EventOutport>(NOTES, DEDICATED_NOTE_CAPACITY);
    mActive = chain->getActive();
    mFilterNoteChannel = chain->getFilterNoteChannel();
    mOverrideNoteChannel = chain->getOverrideNoteChannel();
}

NestedDeviceChainNode::~NestedDeviceChainNode() {
    // The mixer goes first because its input is connected to the device chain's outport.
    delete mMixer;
    delete mDeviceChain;
}

void NestedDeviceChainNode::init() {
    initPolyphony();
    auto const* chain = static_cast<NestedDeviceChain const*>(getModelObject());
    mIsForDrums = chain->getIsForDrums();
    mHasDedicatedNoteInput = chain->getHasDedicatedNoteInput();
    if (mDeviceChain) {
        mDeviceChain->setParentProcessable(this);
        mDeviceChain->setInputLatencyCompensationDelayInSamples(chain->getCompensationLatencyInSamples());
    }
    if (DeviceChainMixerModule* mixer = chain->getMixer()) {
        auto* node = dynamic_cast<MixerModuleNode*>(mixer->createEngineObjectNode());
        // The call may hand back the node already held, so the old one is deleted only when a
        // different one arrives. If the cast fails, mMixer ends up null and the chain works
        // without a mixer.
        if (node != mMixer) {
            delete mMixer;
            mMixer = node;
        }
        if (mMixer)
            mMixer->setParentProcessable(this);
    }
    mPlayNote = chain->getPlayNote();
    if (mHasDedicatedNoteInput)
        mDedicatedNoteInput = std::make_unique<engine::EventOutport>(NOTES, 64);
    mContainerBuffer = std::make_unique<engine::AudioOutport>(CONTAINER_BUFFER_FRAMES, 2);
    updateProxyOutports();
    updateConnections();
}

void NestedDeviceChainNode::afterInit() {
    ComponentNode::afterInit();
    if (mDeviceChain)
        mDeviceChain->afterInit();
    if (mMixer)
        mMixer->afterInit();
}

void NestedDeviceChainNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    // Identifiers 0 to 6 belong to this class, and anything higher goes to the base class. The
    // check depends on SET_OVERRIDE_NOTE_CHANNEL staying the highest of them.
    if (message > NestedDeviceChain::SET_OVERRIDE_NOTE_CHANNEL) {
        ComponentNode::onMessage(message, arguments);
        return;
    }
    if (arguments == nullptr || arguments->getCount() < 1)
        return;
    switch (message) {
    case NestedDeviceChain::SET_IS_FOR_DRUMS:
        mIsForDrums = arguments->getBool(0);
        break;
    case NestedDeviceChain::SET_HAS_DEDICATED_NOTE_INPUT:
        setHasDedicatedNoteInput(arguments->getBool(0));
        break;
    case NestedDeviceChain::SET_PLAY_NOTE:
        mPlayNote = arguments->getInt(0);
        break;
    case NestedDeviceChain::SET_ACTIVE: {
        mActive = arguments->getBool(0);
        // Equality here means the two disagree: active but still disabled, or inactive but still
        // enabled. A repeated message with the same value therefore causes no reconfiguration.
        if (isDisabled() == mActive) {
            setDisabled(!mActive);
            reconfigureAndNotifyParent();
        }
        // Switching off empties the device chain and mixer, so that sound left in their buffers is
        // not there when the chain is switched on again.
        if (!mActive)
            clearBuffers();
        updateProxyOutports();
        break;
    }
    case NestedDeviceChain::SET_COMPENSATION_LATENCY: {
        // The replaced lines go back in the block the model made, which is retired.
        withCarriedDelayLines<DeviceChainDelayLines>(arguments, 1, [&](DeviceChainDelayLines& lines) {
            // Argument 0 is the latency in samples. Without a device chain the carried lines are
            // left unused.
            if (mDeviceChain)
                mDeviceChain->setInputLatencyCompensationDelayInSamples(arguments->getInt(0), lines);
        });
        break;
    }
    case NestedDeviceChain::SET_FILTER_NOTE_CHANNEL:
        mFilterNoteChannel = arguments->getInt(0);
        break;
    case NestedDeviceChain::SET_OVERRIDE_NOTE_CHANNEL:
        mOverrideNoteChannel = arguments->getInt(0);
        break;
    default:
        break;
    }
}

engine::Outport* NestedDeviceChainNode::getOutport(unsigned int index) {
    if (index == 0)
        return &mAudioOut;
    return index == 1 ? &mNotesOut : nullptr;
}

engine::PortType NestedDeviceChainNode::portTypeOf(unsigned int index) {
    if (index == 0)
        return STEREO_AUDIO;
    return index == 1 ? NOTES : NO_PORT;
}

void NestedDeviceChainNode::connectInport(unsigned int index, engine::Outport const* outport) {
    if (index == 0) {
        // mAudioInput is never null, because the proxy falls back to it when the chain is
        // bypassed. The device chain gets the outport as passed, null included.
        mAudioInput = outport ? static_cast<engine::AudioOutport const*>(outport) : &engine::NULLPORT_STEREO;
        if (mDeviceChain)
            mDeviceChain->connectInport(DeviceChainNode::AUDIO_INPUT, outport);
    } else if (index == 1) {
        mNoteInput =
            outport ? static_cast<engine::EventOutport const*>(outport) : engine::EventOutport::getDummyOutport();
        // The note input is not handed straight to the device chain, since a dedicated note input
        // takes precedence over it.
        updateConnections();
    } else {
        return;
    }
    updateProxyOutports();
}

void NestedDeviceChainNode::setHasDedicatedNoteInput(bool dedicated) {
    mHasDedicatedNoteInput = dedicated;
    // The spare is moved over once, the first time it is needed. Switching the setting off keeps
    // mDedicatedNoteInput, so switching it on again reuses the same buffer and filteredNotes still
    // returns it in between.
    if (dedicated && !mDedicatedNoteInput)
        mDedicatedNoteInput = std::move(mSpareNoteInput);
    updateConnections();
}

engine::EventBuffer<engine::NoteEvent>* NestedDeviceChainNode::filteredNotes() const {
    return mDedicatedNoteInput
               ? static_cast<engine::EventBuffer<engine::NoteEvent>*>(mDedicatedNoteInput->getEventBuffer())
               : nullptr;
}

void NestedDeviceChainNode::updateConnections() {
    if (mDeviceChain) {
        // With a dedicated input the device chain hears only the notes the container put there;
        // otherwise it reads the chain's own note input.
        engine::Outport const* notes =
            mHasDedicatedNoteInput && mDedicatedNoteInput ? mDedicatedNoteInput.get() : mNoteInput;
        mDeviceChain->connectInport(DeviceChainNode::NOTE_INPUT, notes);
    }
    if (mMixer && mDeviceChain) {
        // The mixer takes its audio from the device chain, so its input is wired here only when
        // both exist.
        mMixer->connectInport(0, mDeviceChain->getOutport(0));
        mMixer->configureProcessFunc();
    }
    if (mDeviceChain)
        mDeviceChain->configureProcessFunc();
}

bool NestedDeviceChainNode::deviceChainRuns() const {
    return mDeviceChain != nullptr && mDeviceChain->getProcessFunc().hasFunction();
}

bool NestedDeviceChainNode::shouldBypass() const {
    // A mixer with a process function keeps the chain from being bypassed even when the chain is
    // inactive or its device chain has nothing to run.
    if (mMixer && mMixer->getProcessFunc().hasFunction())
        return false;
    return !mActive || !deviceChainRuns();
}

void NestedDeviceChainNode::wakeUpParentDevice() {
    // The request climbs from this chain to its container and from there to the contents that hold
    // it. Under any other parent only the outports are refreshed.
    if (auto* container = dynamic_cast<NestedDeviceChainContainerNode*>(getParent()))
        container->wakeUpParentDevice();
    updateProxyOutports();
}

void NestedDeviceChainNode::updateProxyOutports() {
    bool const mixerRuns = mMixer && mMixer->getProcessFunc().hasFunction();
    engine::Outport const* chainNotes = mDeviceChain ? mDeviceChain->getOutport(1) : nullptr;
    if (mixerRuns || (mActive && deviceChainRuns())) {
        // mDeviceChain cannot be null when it is used here: without a mixer this branch is reached
        // only through deviceChainRuns, which requires it.
        engine::Outport const* audio = mMixer ? mMixer->getOutport(0) : mDeviceChain->getOutport(0);
        mAudioOut.setTarget(static_cast<engine::AudioOutport const*>(audio));
        // A missing note outport falls back to the chain's note input, so notes still pass
        // through.
        mNotesOut.setTarget(chainNotes ? static_cast<engine::EventOutport const*>(chainNotes) : mNoteInput);
        return;
    }
    mAudioOut.setTarget(mAudioInput);
    mNotesOut.setTarget(mNoteInput);
}

engine::ProcessableAndProcessFunc NestedDeviceChainNode::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &NestedDeviceChainNode::processf);
}

void NestedDeviceChainNode::processFuncChanged(engine::ProcessableAndProcessFunc&) {
    updateProxyOutports();
}

void NestedDeviceChainNode::childProcessableWasInvalidated(engine::Processable* child) {
    updateProxyOutports();
    reconfigureAndNotifyParent();
    // A child that has gained a process function brings a disabled chain back into processing. The
    // parent is notified a second time because the disabled state changed after the first.
    if (child != nullptr && child->getProcessFunc().hasFunction() && isDisabled()) {
        setDisabled(false);
        reconfigureAndNotifyParent();
    }
}

void NestedDeviceChainNode::setDeviceInputHasRelevantData(bool audio, bool notes) {
    // Unchanged relevance returns early, so repeated calls with the same values cost no rerouting.
    // An inactive chain keeps its old flags and is not woken by input.
    if (!mActive || (audio == mAudioInputRelevant && notes == mNoteInputRelevant))
        return;
    mAudioInputRelevant = audio;
    mNoteInputRelevant = notes;
    if (mDeviceChain)
        mDeviceChain->setDeviceInputHasRelevantData(audio, notes);
    updateProxyOutports();
    // Either kind of input is enough to bring a disabled chain back: (true, false) wakes it, while
    // (false, false) just records the change.
    if ((audio || notes) && isDisabled()) {
        setDisabled(false);
        reconfigureAndNotifyParent();
    }
}

void NestedDeviceChainNode::startProcessing() {
    ComponentNode::startProcessing();
    if (mActive && mMixer) {
        mMixer->startProcessing();
        // Remembers that the mixer was really started, so that stopProcessing does not stop one
        // that never was.
        mMixerStarted = true;
    }
}

void NestedDeviceChainNode::stopProcessing() {
    if (mActive && mMixer && mMixerStarted) {
        mMixer->stopProcessing();
        mMixerStarted = false;
    }
    updateProxyOutports();
    ComponentNode::stopProcessing();
}

void NestedDeviceChainNode::clearBuffers() {
    if (mDeviceChain)
        mDeviceChain->clearBuffers();
    if (mMixer)
        mMixer->clearBuffers();
}

// Audio thread.
void NestedDeviceChainNode::processf(engine::Context const* context) {
    // With a running mixer the chain stays in processing, and the mixer is processed even when the
    // device chain has nothing to run.
    if (mMixer && mMixer->getProcessFunc().hasFunction()) {
        bool const ran = deviceChainRuns();
        if (ran)
            mDeviceChain->process(context);
        // The mixer is told whether fresh audio comes from the device chain. This must follow the
        // device chain's turn and precede the mixer's own, and it is skipped when the flag already
        // matches.
        if (mMixer->hasRelevantAudioInput() != ran)
            mMixer->setHasRelevantAudioInput(ran);
        mMixer->process(context);
        return;
    }
    if (!mActive || !deviceChainRuns()) {
        // The outports are led back to the inputs before the chain disables itself, so its readers
        // get the passed-through signal once processf is no longer called. The isDisabled test
        // limits the notification to the first such call.
        updateProxyOutports();
        if (!isDisabled()) {
            setDisabled(true);
            reconfigureAndNotifyParent();
        }
        return;
    }
    // Reached when the chain is active, its device chain runs and no mixer has a process function.
    // A mixer that is present still learns that its input now carries audio.
    mDeviceChain->process(context);
    if (mMixer && mMixer->hasRelevantAudioInput() != true)
        mMixer->setHasRelevantAudioInput(true);
}

} // namespace mvr::core
