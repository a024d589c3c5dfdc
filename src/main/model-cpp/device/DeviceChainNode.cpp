/*
 * Plays the chain's devices in list order on one signal path. Preview and chain notes are merged,
 * audio and notes pass the latency delays, the meter looks at the result, the devices run one
 * after another, and the mute stage yields the chain's notes. Two proxy ports, mRunningAudio and
 * mRunningNotes, are the path: the devices read them, and processf moves their targets to the
 * newest output after a device has run. Changes of the device list or the inputs go through
 * updateDependencies, which rewires the path and asks again whether the chain has to process.
 */
#include "src/main/model-cpp/device/DeviceChainNode.h"

#include "base/core/Assert.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/processor/AudioSwitcherProcessor.h"
#include "src/main/cpp/processor/FixedDelayProcessor.h"
#include "src/main/cpp/processor/GenericPdcDelayProcessor.h"
#include "src/main/cpp/processor/NoteMergeProcessor.h"
#include "src/main/cpp/processor/NoteMuteProcessor.h"
#include "src/main/model-cpp/device/ChainListNodes.h"
#include "src/main/model-cpp/device/DeviceChain.h"
#include "src/main/model-cpp/device/DeviceChainDelayLines.h"
#include "src/main/model-cpp/device/DeviceChainMeter.h"
#include "src/main/model-cpp/device/DeviceChainMeterNode.h"
#include "src/main/model-cpp/preview/PreviewNotePlayer.h"
#include "src/main/model-cpp/preview/PreviewNotePlayerNode.h"
#include "src/main/model-cpp/routing/IoBusNodes.h"
#include "src/main/model-cpp/routing/SelectableAudioSource.h"

namespace mvr::core {

namespace {

constexpr engine::PortType STEREO_AUDIO = 1;
constexpr engine::PortType NOTES = 12;
constexpr engine::PortType BOOL_EVENTS = 25;

} // namespace

DeviceChainNode::DeviceChainNode(DeviceChain const* chain)
    : ComponentNodeWithChildren(chain), mRunningAudio(&engine::NULLPORT_STEREO), mPreFx(&engine::NULLPORT_STEREO) {
    // Both delays exist from construction on, unlike merge and mute, which init makes: the latency
    // setters and getters and isProcessingNeeded use them without a null test.
    mAudioDelay = engine::createProcessor<engine::FixedDelayProcessor>(engine::portList(STEREO_AUDIO),
                                                                       engine::portList(STEREO_AUDIO));
    mNoteDelay =
        engine::createProcessor<engine::NotePdcDelayProcessor>(engine::portList(NOTES), engine::portList(NOTES));
}

DeviceChainNode::~DeviceChainNode() = default;

void DeviceChainNode::init() {
    ComponentNodeWithChildren::init();
    auto* chain = const_cast<DeviceChain*>(static_cast<DeviceChain const*>(getModelObject()));
    if (DeviceChainMeter* meter = chain->getInputMeter()) {
        mInputMeter = dynamic_cast<DeviceChainMeterNode*>(meter->createEngineObjectNode());
        if (mInputMeter != nullptr)
            mInputMeter->setParentProcessable(this);
    }
    mObserveInputEvents = chain->getObserveInputEvents();
    mPreFx.setTarget(&engine::NULLPORT_STEREO);
    if (SelectableAudioSource* preFx = chain->getPreFxAudioOutputSource()) {
        mPreFxSource = dynamic_cast<SelectableAudioSourceNode*>(preFx->createEngineObjectNode());
        if (mPreFxSource != nullptr) {
            // The source gets the proxy, not a concrete port, so processf can point mPreFx
            // elsewhere in each block without touching the source again.
            mPreFxSource->setOutportToRepresent(&mPreFx);
            mPreFxSource->setParentProcessable(this);
        }
    }
    mPositionOfFirstInstrument = chain->getPositionOfFirstInstrument();
    if (PreviewNotePlayer* preview = chain->getPreviewNotePlayer())
        mPreviewNotePlayer = dynamic_cast<PreviewNotePlayerNode*>(preview->createEngineObjectNode());
    mNoteMerge = engine::createProcessor<engine::NoteMergeProcessor<engine::NoteEvent>>(engine::portList(NOTES, NOTES),
                                                                                        engine::portList(NOTES));
    mNoteMerge->setParentProcessable(this);
    mNoteMergeOut = static_cast<engine::EventOutport const*>(mNoteMerge->getOutport(0));
    if (mPreviewNotePlayer != nullptr) {
        mPreviewNotePlayer->setParentProcessable(this);
        mNoteMerge->connectInport(0, mPreviewNotePlayer->getOutport(0));
        // The player sleeps until its first note, whose wake-up reaches the chain.
        if (mPreviewNotePlayer->isProcessing() && mPreviewNotePlayer->getNotes().getNumEvents() == 0)
            mPreviewNotePlayer->stopProcessing();
    }
    // An input connected before init could only be stored, as the merge did not exist yet; it is
    // plugged in here. Port 0 belongs to the preview player, port 1 to the chain's notes.
    if (mNoteInput != nullptr)
        mNoteMerge->connectInport(1, mNoteInput);
    mNoteMute = engine::createProcessor<engine::NoteMuteProcessor>(engine::portList(NOTES, BOOL_EVENTS),
                                                                   engine::portList(NOTES));
    mNoteMute->setParentProcessable(this);
    mNoteMuteOut = static_cast<engine::EventOutport const*>(mNoteMute->getOutport(0));
    initChildType(DEVICES, chain->getPlaybackDevicesRelationship());
    chainlist::holdItemNodes(mDevices.getChildren());
    mAudioDelay->setParentProcessable(this);
    mNoteDelay->setParentProcessable(this);
    updateDependencies();
}

void DeviceChainNode::afterInit() {
    ComponentNode::afterInit();
    for (EngineObjectNode* device : mDevices.getChildren())
        device->afterInit();
}

void DeviceChainNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    bool const hasValue = arguments != nullptr && arguments->getCount() >= 1;
    if (message == DeviceChain::SET_OBSERVE_INPUT_EVENTS) {
        if (hasValue && arguments->getSlotType(0) == engine::Arguments::BOOL)
            mObserveInputEvents = arguments->getBool(0);
    } else if (message == DeviceChain::SET_POSITION_OF_FIRST_INSTRUMENT) {
        if (hasValue && arguments->getSlotType(0) == engine::Arguments::INT) {
            mPositionOfFirstInstrument = arguments->getInt(0);
            updateDependencies();
        }
    } else {
        ComponentNodeWithChildren::onMessage(message, arguments);
    }
}

void DeviceChainNode::connectInport(unsigned int index, engine::Outport const* outport) {
    switch (index) {
    case AUDIO_INPUT:
        mAudioInput = static_cast<engine::AudioOutport const*>(outport);
        break;
    case NOTE_INPUT:
        mNoteInput = static_cast<engine::EventOutport const*>(outport);
        if (mNoteMerge)
            mNoteMerge->connectInportAllowNull(1, outport);
        break;
    case SWITCH_INPUT:
        mSwitchInput = outport;
        // Made on the first connection of this input and kept after a disconnect. A chain whose
        // switch input was never connected has no switcher, so the code that uses it tests for it
        // first.
        if (!mSwitcher) {
            mSwitcher = engine::createProcessor<engine::AudioSwitcherProcessor>(
                engine::portList(STEREO_AUDIO, STEREO_AUDIO, BOOL_EVENTS), engine::portList(STEREO_AUDIO));
            mSwitcher->setParentProcessable(this);
        }
        mSwitcher->connectInportAllowNull(2, outport);
        mSwitcher->configureProcessFunc();
        break;
    case ALTERNATIVE_AUDIO_INPUT:
        mAlternativeAudioInput = static_cast<engine::AudioOutport const*>(outport);
        break;
    default:
        return;
    }
    updateDependencies();
}

engine::Outport* DeviceChainNode::getOutport(unsigned int index) {
    if (index == 0)
        return &mRunningAudio;
    if (index == 1)
        return mNoteMute ? mNoteMute->getOutport(0) : nullptr;
    return nullptr;
}

NodeChildContainerBase* DeviceChainNode::getChildContainer(unsigned int childType) const {
    return childType == DEVICES ? const_cast<NodeChildContainer<DeviceNode>*>(&mDevices) : nullptr;
}

void DeviceChainNode::doAddChildNode(unsigned int childType, EngineObjectNode* child, size_t index) {
    if (childType != DEVICES)
        unknownChildType();
    auto* device = dynamic_cast<DeviceNode*>(child);
    QUENDA_ASSERT(device != nullptr, "a device chain holds device nodes only");
    mDevices.addChild(device, index);
    // Clearing is left to processf, which empties each active device before running it in the next
    // block and then drops the flag, so several list changes before that block cost one clear.
    if (holdsNotes(device))
        mClearDevicesPending = true;
    updateDependencies();
}

void DeviceChainNode::doRemoveChildNode(unsigned int childType, EngineObjectNode* child, size_t index) {
    if (childType != DEVICES)
        unknownChildType();
    if (auto* device = dynamic_cast<DeviceNode*>(child)) {
        if (holdsNotes(device))
            mClearDevicesPending = true;
        // The device was reading this node's proxies; it has to let go of them before it leaves,
        // or it would keep pointers into a chain it no longer belongs to.
        device->connectChainInputs(nullptr, nullptr);
    }
    mDevices.removeChild(child, index);
    updateDependencies();
}

void DeviceChainNode::doClearChildNodes(unsigned int childType) {
    if (childType != DEVICES)
        unknownChildType();
    for (EngineObjectNode* child : mDevices.getChildren())
        static_cast<DeviceNode*>(child)->connectChainInputs(nullptr, nullptr);
    mDevices.clearChildren();
    updateDependencies();
}

void DeviceChainNode::setInputHasRelevantData(int port, bool hasData) {
    // Port 0 is audio, port 1 notes; a higher port returns before anything is written. An
    // unchanged flag returns too, which spares the parent a notification for every repeated
    // report.
    bool& flag = port == 0 ? mAudioInputRelevant : mNoteInputRelevant;
    if (port > 1 || flag == hasData)
        return;
    flag = hasData;
    reconfigureAndNotifyParent();
}

void DeviceChainNode::setDeviceInputHasRelevantData(bool audio, bool notes) {
    if (audio == mAudioInputRelevant && notes == mNoteInputRelevant)
        return;
    mAudioInputRelevant = audio;
    mNoteInputRelevant = notes;
    reconfigureAndNotifyParent();
}

// Audio and notes get the same delay, otherwise notes would reach the devices earlier or later
// than the audio they belong to.
void DeviceChainNode::setInputLatencyCompensationDelayInSamples(int samples) {
    mAudioDelay->setDelay(samples);
    mNoteDelay->setDelay(samples);
}

void DeviceChainNode::setInputLatencyCompensationDelayInSamples(int samples, DeviceChainDelayLines& lines) {
    mAudioDelay->setDelay(samples, lines.audio);
    mNoteDelay->setDelay(samples, lines.notes);
}

int DeviceChainNode::getInputAudioDelay() const {
    return mAudioDelay->getDelay();
}

int DeviceChainNode::getInputNoteDelay() const {
    return mNoteDelay->getDelay();
}

void DeviceChainNode::clearBuffers() {
    for (EngineObjectNode* device : mDevices.getChildren())
        static_cast<DeviceNode*>(device)->clearBuffers();
}

engine::AudioOutport const* DeviceChainNode::audioInputOrSilence() const {
    return mAudioInput != nullptr ? mAudioInput : &engine::NULLPORT_STEREO;
}

engine::EventOutport const* DeviceChainNode::noteMergeOutput() const {
    return mNoteMergeOut;
}

void DeviceChainNode::updateDependencies() {
    // Back to the start of the path: until the next block moves them, the proxies show the chain's
    // input and the merged notes, not the output of a device that may just have been removed.
    mRunningAudio.setTarget(audioInputOrSilence());
    mRunningNotes.setTarget(noteMergeOutput());
    if (mInputMeter != nullptr) {
        mInputMeter->connectAudioIn(&mRunningAudio);
        mInputMeter->connectNoteIn(&mRunningNotes);
    }
    if (mSwitcher) {
        engine::AudioOutport const* alternative =
            mAlternativeAudioInput != nullptr ? mAlternativeAudioInput : audioInputOrSilence();
        mSwitcher->connectInport(1, alternative);
        mSwitcher->connectInport(0, &mRunningAudio);
    }
    for (EngineObjectNode* child : mDevices.getChildren()) {
        auto* device = static_cast<DeviceNode*>(child);
        // Each device gets the same two proxies, whatever its place in the list; the order of the
        // signal comes from processf moving the targets between devices. Adding or removing one
        // therefore needs no connection from neighbour to neighbour. An inactive device is
        // connected but not configured, as processf skips it.
        device->connectChainInputs(&mRunningAudio, &mRunningNotes);
        if (device->isActive())
            device->configureProcessFunc();
    }
    if (mPreviewNotePlayer != nullptr)
        mPreviewNotePlayer->configureProcessFunc();
    if (mNoteMerge)
        mNoteMerge->configureProcessFunc();
    reconfigureAndNotifyParent();
}

// Irrelevant inputs alone do not let the chain sleep: the delays can still hold audio or notes,
// and a device may still have a process function of its own.
bool DeviceChainNode::isProcessingNeeded() const {
    for (EngineObjectNode* child : mDevices.getChildren()) {
        auto const* device = static_cast<DeviceNode const*>(child);
        if (device->isActive() && device->getProcessFunc().hasFunction())
            return true;
    }
    if (isPreviewPlaying())
        return true;
    if (mInputMeter != nullptr && mInputMeter->getProcessFunc().hasFunction())
        return true;
    if (mAudioInputRelevant || mNoteInputRelevant)
        return true;
    if (mNoteDelay->hasPendingEventsInBuffer() || mAudioDelay->getPending() > 0)
        return true;
    // Events in the mute's output count as work even when no note is held: one more block has to
    // empty that buffer, or readers would see the same events again.
    return mNoteMute && (mNoteMute->hasPlayingNotes() || mNoteMuteOut->getNumEvents() > 0);
}

bool DeviceChainNode::isNoteMergeIdle() const {
    // The merge needs one run past its last event. Block 1 has a note and leaves the output
    // filled, so mNoteMergeQuiet is false; block 2 has no input but runs and empties the output,
    // so the flag turns true; block 3 is skipped.
    if (!mNoteMergeQuiet || (mNoteInput != nullptr && mNoteInput->getNumEvents() > 0))
        return false;
    return mPreviewNotePlayer == nullptr ||
           static_cast<engine::Outport const*>(mPreviewNotePlayer->getOutport(0))->getNumEvents() == 0;
}

bool DeviceChainNode::isPreviewPlaying() const {
    return mPreviewNotePlayer != nullptr && mPreviewNotePlayer->isProcessing();
}

void DeviceChainNode::startProcessing() {
    ComponentNodeWithChildren::startProcessing();
    if (mInputMeter != nullptr)
        mInputMeter->startProcessing();
}

void DeviceChainNode::stopProcessing() {
    if (mInputMeter != nullptr)
        mInputMeter->stopProcessing();
    ComponentNodeWithChildren::stopProcessing();
}

void DeviceChainNode::wakeUp() {
    reconfigureAndNotifyParent();
    ComponentNodeWithChildren::wakeUp();
}

engine::ProcessableAndProcessFunc DeviceChainNode::chooseProcessFunc(engine::ProcessableOptions*) {
    if (!isProcessingNeeded())
        return {};
    return engine::ProcessableAndProcessFunc::of(this, &DeviceChainNode::processf);
}

void DeviceChainNode::processFuncChanged(engine::ProcessableAndProcessFunc& function) {
    // A sleeping chain moves no targets, so output 0 is set back to the chain's input; otherwise
    // its readers would stay on whatever port ended the last block.
    if (!function.hasFunction())
        mRunningAudio.setTarget(audioInputOrSilence());
}

// Audio thread.
void DeviceChainNode::runSwitcher(engine::Context const* context) {
    // The callers point mRunningAudio at the switcher's output right after this. The switcher is
    // therefore connected to the port behind the proxy; connected to the proxy itself, it would
    // end up reading its own output.
    mSwitcher->connectInport(0, mRunningAudio.getEffectiveOutport());
    mSwitcher->process(context);
}

// Audio thread.
void DeviceChainNode::processf(engine::Context const* context) {
    bool const previewWasPlaying = isPreviewPlaying();
    if (previewWasPlaying && mPreviewNotePlayer->getProcessFunc().hasFunction())
        mPreviewNotePlayer->process(context);
    // A merge whose inputs and output hold nothing would only clear its output again.
    if (!isNoteMergeIdle()) {
        mNoteMerge->process(context);
        mNoteMergeQuiet = mNoteMergeOut->getNumEvents() == 0;
    }

    mAudioDelay->setIsInputRelevant(mAudioInputRelevant);
    if (mAudioInputRelevant && mAudioDelay->getDelay() <= 0 && mAudioDelay->getPending() <= 0) {
        // Without a delay and with nothing left to flush the line would only forward its input: the
        // running audio reads the input itself. The line is connected again once it has work (the
        // connection then also takes the input's buffer as it is by then).
        mRunningAudio.setTarget(audioInputOrSilence());
    } else {
        mAudioDelay->connectInport(0, audioInputOrSilence());
        mAudioDelay->process(context);
        mRunningAudio.setTarget(static_cast<engine::AudioOutport const*>(mAudioDelay->getOutport(0)));
    }
    if (mNoteDelay->getDelay() == 0) {
        // Without a delay the note line does not run and forwards the merged notes.
        mRunningNotes.setTarget(mNoteMergeOut);
    } else {
        mNoteDelay->connectInport(0, mNoteMergeOut);
        mNoteDelay->setIsInputRelevant(mNoteInputRelevant);
        mNoteDelay->process(context);
        mRunningNotes.setTarget(static_cast<engine::EventOutport const*>(mNoteDelay->getOutport(0)));
    }
    // The pre-fx tap starts at the undelayed chain input; only a switcher run behind the first
    // instrument replaces it below.
    mPreFx.setTarget(audioInputOrSilence());

    // With a delay the input's relevance says too little: the line can still give out audio after
    // the input went quiet, so its process function decides.
    bool audioRelevant =
        mAudioDelay->getDelay() == 0 ? mAudioInputRelevant : mAudioDelay->getProcessFunc().hasFunction();
    bool noteRelevant = mRunningNotes.getNumEvents() > 0;

    // The meter sees the delayed input, before any device.
    if (mInputMeter != nullptr && mInputMeter->getProcessFunc().hasFunction())
        mInputMeter->process(context);

    // Positions count from 0, so -1 matches no device in the loop; the switch then happens ahead
    // of the first device.
    if (mPositionOfFirstInstrument == -1 && mSwitcher) {
        runSwitcher(context);
        mRunningAudio.setTarget(static_cast<engine::AudioOutport const*>(mSwitcher->getOutport(0)));
    }

    bool anyActive = false;
    int32_t i = 0;
    for (EngineObjectNode* child : mDevices.getChildren()) {
        auto* device = static_cast<DeviceNode*>(child);
        // Counted before the activity test, so the position stays the index in the device list.
        // With device 0 inactive and mPositionOfFirstInstrument at 1, an active second device
        // still gets position 1 and the switcher runs after it.
        int32_t const position = i++;
        if (!device->isActive())
            continue;
        anyActive = true;
        if (mClearDevicesPending)
            device->clearBuffers();
        device->setDeviceInputHasRelevantData(audioRelevant, noteRelevant);
        device->process(context);
        // What this device puts out becomes the input of the next. When neither this test nor the
        // audio test below holds, relevance and proxies stay as they were, and the next device
        // reads the same ports as this one did.
        if (holdsNotes(device)) {
            if (auto const* notes = static_cast<engine::EventOutport const*>(device->getOutport(1))) {
                noteRelevant = notes->getNumEvents() > 0;
                // A device may hand on its input through a proxy that itself leads to
                // mRunningNotes. Pointing mRunningNotes at it would close a loop, and
                // mRunningNotes already shows those notes.
                if (!notes->isPartOfProxyConnectionChain(&mRunningNotes))
                    mRunningNotes.setTarget(notes);
            }
        }
        if (device->producesAudio()) {
            if (auto const* audio = static_cast<engine::AudioOutport const*>(device->getOutport(0))) {
                engine::AudioBuffer const* buffer = audio->getBuffer();
                // The buffer just written decides, not the input: a device can turn silence into
                // sound or sound into silence, and the next one is told which it was.
                audioRelevant = buffer != nullptr && !buffer->isSilent();
                if (!audio->isPartOfProxyConnectionChain(&mRunningAudio))
                    mRunningAudio.setTarget(audio);
            }
        }
        if (position == mPositionOfFirstInstrument && mSwitcher) {
            runSwitcher(context);
            auto const* switched = static_cast<engine::AudioOutport const*>(mSwitcher->getOutport(0));
            engine::AudioBuffer const* buffer = switched->getBuffer();
            audioRelevant = buffer != nullptr && !buffer->isSilent();
            mRunningAudio.setTarget(switched);
            mPreFx.setTarget(switched);
        }
    }
    mClearDevicesPending = false;

    // A mute that lets no note sound and hears none would only clear its empty output; skipped, it
    // connects to the running notes the next time it has work (its kill of the notes it let through,
    // which the new connection orders, finds none then either).
    engine::Outport const* chainNotes = mRunningNotes.getEffectiveOutport();
    if (!mNoteMuteQuiet || chainNotes->getNumEvents() > 0) {
        mNoteMute->connectInport(0, chainNotes);
        mNoteMute->process(context);
        mNoteMuteQuiet = mNoteMuteOut->getNumEvents() == 0 && !mNoteMute->hasPlayingNotes();
    }

    if (mObserveInputEvents) {
        engine::EventOutport const* merged = mNoteMergeOut;
        // One message a block at most, for the loudest note-on: velocities 0.3, 0.8 and 0.5 send
        // 0.8. The notes are read behind the merge, ahead of delay and devices. A skipped merge
        // has an empty output, so a note is not reported again in the next block.
        float loudest = 0.0f;
        for (unsigned k = 0; k < merged->getNumEvents(); ++k) {
            engine::NoteEvent const* event = merged->getEventAt<engine::NoteEvent>(k);
            if (event->type == engine::NoteEvent::NOTE_ON && event->transition.value > loudest)
                loudest = event->transition.value;
        }
        if (loudest > 0.0f)
            sendMessage(DeviceChain::EVENT_PLAYED_ON_ENGINE, engine::Arguments::createWithFloat(loudest));
    }

    // With no active device, or once the preview has ended in this block, the reason to run may be
    // gone. The question is put last, because the answer can take the chain's process function
    // away.
    if (!anyActive || (previewWasPlaying && !isPreviewPlaying()))
        reconfigureAndNotifyParent();
}

} // namespace mvr::core
