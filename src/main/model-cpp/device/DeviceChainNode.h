// The engine side of a device chain: runs the chain's playback devices in order, each reading the audio
// and notes the last active device before it produced, on two running proxies that are re-pointed during
// the block (devices are connected to the proxies once, no connection is made while running).
//
// Inputs (connectInport): 0 audio, 1 notes, 2 a bool that switches, at the first instrument, between the
// instrument's audio and input 3, the alternative audio. Outputs: 0 the running audio, 1 the notes after
// the chain's note mute. Both inputs are delayed by the chain's input latency compensation; the note input
// goes through a note merge. A chain with nothing to do chooses no process function and passes its audio
// input through. The children of type 0 are the device nodes of "playback_devices", in order; adding or
// removing one that produces notes makes every active device clear its buffers at the next block.
//
// Built on the object-manager thread; children, messages and processing on the audio thread.
#pragma once

#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/model-cpp/component/ComponentNodeWithChildren.h"
#include "src/main/model-cpp/device/DeviceNode.h"

#include <cstdint>
#include <memory>

namespace engine {
class AudioSwitcherProcessor;
class FixedDelayProcessor;
class NoteMuteProcessor;
template <typename E>
class NoteMergeProcessor;
template <typename E, typename O>
class GenericPdcDelayProcessor;
struct NoteEvent;
} // namespace engine

namespace mvr::core {

class DeviceChain;
struct DeviceChainDelayLines;
class DeviceChainMeterNode;
class PreviewNotePlayerNode;
class SelectableAudioSourceNode;

class alignas(64) DeviceChainNode : public ComponentNodeWithChildren {
public:
    static constexpr unsigned int AUDIO_INPUT = 0;
    static constexpr unsigned int NOTE_INPUT = 1;
    static constexpr unsigned int SWITCH_INPUT = 2;
    static constexpr unsigned int ALTERNATIVE_AUDIO_INPUT = 3;
    static constexpr unsigned int DEVICES = 0;

    explicit DeviceChainNode(DeviceChain const* chain);
    ~DeviceChainNode() override;

    void init() override;
    void afterInit() override;
    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    void connectInport(unsigned int index, engine::Outport const* outport) override;
    engine::Outport* getOutport(unsigned int index) override;
    NodeChildContainerBase* getChildContainer(unsigned int childType) const override;
    void doAddChildNode(unsigned int childType, EngineObjectNode* child, size_t index) override;
    void doRemoveChildNode(unsigned int childType, EngineObjectNode* child, size_t index) override;
    void doClearChildNodes(unsigned int childType) override;
    bool shouldProcessChildren() override { return false; }
    // A child that has work again (the preview note player got a note): the chain chooses again and the
    // wake-up goes on to its parent.
    void wakeUp() override;

    bool hasDevices() const { return !mDevices.getChildren().empty(); }
    NodeChildContainer<DeviceNode> const& getDevices() const { return mDevices; }
    // Port 0 audio, 1 notes; the chain chooses again when the flag changed.
    void setInputHasRelevantData(int port, bool hasData) override;
    void setDeviceInputHasRelevantData(bool audio, bool notes);
    // Object-manager thread (the delay line is allocated here).
    void setInputLatencyCompensationDelayInSamples(int samples);
    // Audio thread: the lines come from `lines` (made off the audio thread for this delay), which is left
    // holding the replaced ones for the caller to free elsewhere.
    void setInputLatencyCompensationDelayInSamples(int samples, DeviceChainDelayLines& lines);
    // The audio and note input delays, in samples.
    int getInputAudioDelay() const;
    int getInputNoteDelay() const;
    // Every device's next block clears its buffers.
    void clearBuffers() override;

    // Re-aims the proxies and the devices after a change of inputs or devices.
    void updateDependencies();
    bool isProcessingNeeded() const;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    void processFuncChanged(engine::ProcessableAndProcessFunc& function) override;

    bool isObservingInputEvents() const { return mObserveInputEvents; }
    int32_t getPositionOfFirstInstrument() const { return mPositionOfFirstInstrument; }
    bool isClearDevicesPending() const { return mClearDevicesPending; }
    // What the chain's pre-FX audio source hears.
    engine::AudioOutport const* getPreFxOutport() const { return &mPreFx; }
    engine::NoteMuteProcessor* getNoteMute() const { return mNoteMute.get(); }
    // The nodes of the chain's preview note player (merged into the note input) and pre-FX audio source
    // (reading the pre-FX audio), or null. Their objects own them.
    PreviewNotePlayerNode* getPreviewNotePlayer() const { return mPreviewNotePlayer; }
    SelectableAudioSourceNode* getPreFxSource() const { return mPreFxSource; }
    // The node of "input_meter", or null; its object owns it. It meters the delayed input.
    DeviceChainMeterNode* getInputMeter() const { return mInputMeter; }
    // The input meter starts and stops with the chain.
    void startProcessing() override;
    void stopProcessing() override;

    // Audio thread.
    void processf(engine::Context const* context);

private:
    engine::AudioOutport const* audioInputOrSilence() const;
    engine::EventOutport const* noteMergeOutput() const;
    // Runs the switcher on what the running audio carries now; its output becomes the running audio.
    void runSwitcher(engine::Context const* context);
    static bool holdsNotes(DeviceNode const* device) { return device->producesNotes() || device->hasPlayingNotes(); }
    // Neither the merge's inputs nor its output hold an event.
    bool isNoteMergeIdle() const;
    // The preview note player has notes to deliver (it processes from a message until the block after).
    bool isPreviewPlaying() const;

    NodeChildContainer<DeviceNode> mDevices;
    engine::AudioOutport const* mAudioInput = nullptr;
    engine::EventOutport const* mNoteInput = nullptr;
    engine::Outport const* mSwitchInput = nullptr;
    engine::AudioOutport const* mAlternativeAudioInput = nullptr;

    std::unique_ptr<engine::NoteMergeProcessor<engine::NoteEvent>> mNoteMerge;
    std::unique_ptr<engine::NoteMuteProcessor> mNoteMute;
    // The merge's and the mute's outputs, fixed when they are made.
    engine::EventOutport const* mNoteMergeOut = nullptr;
    engine::EventOutport const* mNoteMuteOut = nullptr;
    // What the merge's and the mute's last blocks left (only the chain's block runs them): the merge's
    // output empty; the mute's output empty and no note it let through sounding. Both hold when made.
    bool mNoteMergeQuiet = true;
    bool mNoteMuteQuiet = true;
    std::unique_ptr<engine::AudioSwitcherProcessor> mSwitcher;
    std::unique_ptr<engine::FixedDelayProcessor> mAudioDelay;
    std::unique_ptr<engine::GenericPdcDelayProcessor<engine::NoteEvent, engine::EventOutport>> mNoteDelay;

    engine::ProxyAudioOutport mRunningAudio;
    engine::ProxyAudioOutport mPreFx;
    engine::ProxyEventOutport mRunningNotes;
    PreviewNotePlayerNode* mPreviewNotePlayer = nullptr;
    SelectableAudioSourceNode* mPreFxSource = nullptr;
    DeviceChainMeterNode* mInputMeter = nullptr;

    bool mObserveInputEvents = false;
    int32_t mPositionOfFirstInstrument = -1;
    bool mNoteInputRelevant = false;
    bool mAudioInputRelevant = false;
    bool mClearDevicesPending = false;
};

} // namespace mvr::core
