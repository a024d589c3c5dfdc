// The node every device has: it wraps the device's contents (the module or plug-in doing the signal work)
// with what all devices share. The enable switch crossfades over about 10 ms between the processed signal
// and the input, which a bypass delay holds back by the contents' latency so that switching a device off
// keeps the chain's timing; incoming notes are muted while the device is off, and the notes the contents
// sent end when it turns off. Once the fade ended and no note sounds the contents sleep. The node also
// holds the device's output meter and the processing flag the application reads from shared memory.
//
// Built on the object-manager thread from the device's "has_audio_output" and "has_note_output";
// afterwards changed by the device's messages on the audio thread (0 the contents' node, 1 the contents'
// delay, 2 effective activity, 3 audio output, 4 note output). The contents' node is held here while it
// is the contents': replaced, it goes back to the contents, which retire it through the node manager's
// deletion ring; when this node goes, living contents take their node back (no longer parented here, so
// that it never reports to a freed parent) and the node of contents that went with the device is
// destroyed with this node. The enabled value's node, the output
// meter's node, the nodes of the audio and note output sources (publishing the two switchers' outports),
// the modulator grid's node (with the nodes of the modulators it plays) and the processing flag's helper
// node are built in place and owned here.
//
// What a chain needs of its devices: the chain connects every device to its two running proxies
// (connectChainInputs), reads a device's outport 0 (audio) and 1 (notes) when it produces them, tells it
// whether its inputs carry anything, and marks it to clear its buffers at its next block so that no note
// hangs after a note-producing device came or went.
#pragma once

#include "src/main/cpp/port/EventInport.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/cpp/processor/GenericPdcDelayProcessor.h"
#include "src/main/cpp/processor/PassedNoteKeys.h"
#include "src/main/model-cpp/atoms/values/ValueChangeOutport.h"
#include "src/main/model-cpp/component/ComponentNode.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>

namespace engine {
class AudioOutport;
class EventOutport;
class FadingAudioSwitcherProcessor;
class FixedDelayProcessor;
class NoteMuteProcessor;
class NoteSwitchProcessor;
} // namespace engine

namespace mvr::core {

class AuxiliaryDeviceGridNode;
class BooleanValueAtomNode;
class Device;
class DeviceChainMeterNode;
struct DeviceChainDelayLines;
class EngineSharedMemoryHelperNode;
class SelectableAudioSourceNode;
class SelectableNoteSourceNode;

class DeviceNode : public ComponentNode {
public:
    static constexpr unsigned int DEVICE_CONTENTS_MESSAGE = 0;
    static constexpr unsigned int DEVICE_CONTENTS_DELAY_MESSAGE = 1;
    static constexpr unsigned int EFFECTIVE_ACTIVE_MESSAGE = 2;
    static constexpr unsigned int HAS_AUDIO_OUTPUT_MESSAGE = 3;
    static constexpr unsigned int HAS_NOTE_OUTPUT_MESSAGE = 4;

    DeviceNode(Device const* device, bool producesAudio, bool producesNotes);
    ~DeviceNode() override;

    // Takes the node of the device's contents (made when they have none) and wires the processors.
    void init() override;
    void afterInit() override;
    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    // Audio thread, while the node's delete record is applied: the contents node is let go of.
    void beforeDeletion() override;
    // The device's effective activity changed: the node starts or stops.
    virtual void activeChanged();

    // 0: the audio the device puts out (none without audio output); 1: its notes (none without note
    // output and without a note delay).
    engine::Outport* getOutport(unsigned int index) override;
    // 0 the audio input, 1 the note input (null: none).
    void connectInport(unsigned int index, engine::Outport const* outport) override;
    unsigned int getNumInPorts() const override { return 2; }
    unsigned int getNumOutPorts() const override { return 2; }

    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    void processFuncChanged(engine::ProcessableAndProcessFunc& function) override;
    void childProcessableWasInvalidated(engine::Processable* child) override;
    void startProcessing() override;
    void stopProcessing() override;

    // Audio and note input: the chain's running proxies (null: none). Audio thread.
    virtual void connectChainInputs(engine::AudioOutport const* audio, engine::EventOutport const* notes);
    engine::AudioOutport const* getChainAudioInput() const { return mChainAudioInput; }
    engine::EventOutport const* getChainNoteInput() const { return mChainNoteInput; }
    // Whether notes this device let through still sound.
    virtual bool hasPlayingNotes() const;
    // The keys the device's note output holds sounding, on any channel.
    std::bitset<engine::PassedNoteKeys::KEYS> getPlayingNotes() const;
    // Every note let through to the contents ends at the next block.
    void killAllInputNotes();
    bool haveConnectedInputs() const;
    // Points the two switchers' processed inputs at what the contents give now.
    virtual void updateOutputRoutingBasedOnProcessing();
    // True when both switchers read what the wiring rules give now.
    bool validateRoutings() const;
    // Relevance reaches a device only through setDeviceInputHasRelevantData.
    void setInputHasRelevantData(int /*input*/, bool /*hasData*/) override {}
    // Whether the device's audio and note inputs carry anything (both false at first). A change is kept,
    // passed on to the contents' node, and the routing and the node's process function follow it.
    void setDeviceInputHasRelevantData(bool audio, bool notes);
    bool isAudioInputRelevant() const { return mAudioInputRelevant; }
    bool isNoteInputRelevant() const { return mNoteInputRelevant; }
    // Audio thread: the node (null: none) becomes the contents node in place of the current one, which is
    // stopped and let go of (its object retires it through the deletion ring; nothing is freed here).
    void setContentModule(EngineObjectNode* node);
    // Ends the notes let through and clears the contents; the device's block also sees the mark.
    void clearBuffers() override;
    bool isClearBuffersPending() const { return mClearBuffersPending; }
    // The mark, which is cleared: the device's block clears its buffers when it was set.
    bool takeClearBuffersPending() {
        bool const pending = mClearBuffersPending;
        mClearBuffersPending = false;
        return pending;
    }
    // 1 or 0 into the application's processing flag, when there is one.
    void setSharedMemoryData(bool processing);

    bool isActive() const { return mActive; }
    bool producesAudio() const { return mProducesAudio; }
    bool producesNotes() const { return mProducesNotes; }
    EngineObjectNode* getContentsNode() const { return mContentsNode; }
    int32_t getContentsDelay() const { return mContentsDelay; }
    // Whether the contents run in this block (decided in processf).
    bool areContentsRunning() const { return mContentsRunning; }
    BooleanValueAtomNode* getEnabledNode() const { return mEnabled.get(); }
    DeviceChainMeterNode* getOutputMeter() const { return mOutputMeter.get(); }
    SelectableAudioSourceNode* getAudioOutputSource() const { return mAudioSource.get(); }
    SelectableNoteSourceNode* getNoteOutputSource() const { return mNoteSource.get(); }
    AuxiliaryDeviceGridNode* getModulatorGridNode() const { return mModulatorGrid.get(); }
    EngineSharedMemoryHelperNode* getProcessingFlagHelper() const { return mFlagHelper.get(); }

    void processf(engine::Context const* context);

protected:
    void updateContentModule();

private:
    ComponentNode* contents() const;
    engine::AudioOutport const* audioInputOrSilence() const;
    engine::Outport const* computeAudioPortBasedOnProcessing() const;
    engine::Outport const* computeNotePortBasedOnProcessing() const;
    bool isNotePathActive() const;
    bool isEnabled() const;
    bool shouldContentsRun() const;
    void setContentsDelay(int32_t samples, DeviceChainDelayLines* lines);
    void rebuildInputList();
    // The contents node is no longer this node's child.
    void letGoOfContents();
    // Tells the contents node the relevance of the device's audio (0) and note (1) inputs.
    void tellContentsInputRelevance();

    EngineObjectNode* mContentsNode = nullptr;
    std::unique_ptr<BooleanValueAtomNode> mEnabled;
    std::unique_ptr<DeviceChainMeterNode> mOutputMeter;
    std::unique_ptr<SelectableAudioSourceNode> mAudioSource;
    std::unique_ptr<SelectableNoteSourceNode> mNoteSource;
    std::unique_ptr<AuxiliaryDeviceGridNode> mModulatorGrid;
    std::unique_ptr<EngineSharedMemoryHelperNode> mFlagHelper;
    std::unique_ptr<engine::NoteMuteProcessor> mNoteMute;
    std::unique_ptr<engine::NoteSwitchProcessor> mNoteSwitch;
    std::unique_ptr<engine::FadingAudioSwitcherProcessor> mAudioSwitch;
    std::unique_ptr<engine::FixedDelayProcessor> mBypassDelay;
    std::unique_ptr<engine::NotePdcDelayProcessor> mNoteDelay;
    // A device without an enabled value is on: the record of its construction stays, never cleared.
    ValueChangeOutport<engine::BoolEvent> mAlwaysOn;
    // Reads the enable switch: whether it changed in this block.
    engine::DiscreteParameterInport mEnabledControl;
    std::array<engine::ProcessableAndProcessFunc, 9> mInputs;
    unsigned int mInputCount = 0;
    bool mInputsStale = true;
    int32_t mContentsDelay = 0;
    engine::AudioOutport const* mAudioInput = nullptr;
    engine::EventOutport const* mNoteInput = nullptr;
    engine::AudioOutport const* mChainAudioInput = nullptr;
    engine::EventOutport const* mChainNoteInput = nullptr;
    bool mAudioInputRelevant = false;
    bool mNoteInputRelevant = false;
    bool mBypassInputRelevant = false;
    bool mClearBuffersPending = false;
    bool mNoteDelayChosen = false;
    bool mContentsRunning = false;
    // Whether the note switch or the note mute holds a note it let through, as the device's last block
    // left them (only its block changes them): the chain asks every device in every block.
    bool mHoldsNotes = false;
    bool mActive = false;
    bool mProducesAudio;
    bool mProducesNotes;
};

// The node of a native device.
class NativeDeviceNode final : public DeviceNode {
public:
    using DeviceNode::DeviceNode;
};

} // namespace mvr::core
