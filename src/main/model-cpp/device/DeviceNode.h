// The node every device has: whether it is active and whether it produces audio and notes. Built on the
// object-manager thread from the device's "has_audio_output" and "has_note_output"; afterwards changed by
// the device's messages on the audio thread (0 the contents' node, 1 the contents' delay, 2 effective
// activity, 3 audio output, 4 note output). The contents' node belongs to the contents; this node only
// refers to it. The rest of a device's node (metering, note tracking, output routing) comes with the
// device chains.
//
// What a chain needs of its devices: the chain connects every device to its two running proxies
// (connectChainInputs), reads a device's outport 0 (audio) and 1 (notes) when it produces them, tells it
// whether its inputs carry anything, and marks it to clear its buffers at its next block so that no note
// hangs after a note-producing device came or went.
#pragma once

#include "src/main/model-cpp/component/ComponentNode.h"

#include <cstdint>

namespace engine {
class AudioOutport;
class EventOutport;
} // namespace engine

namespace mvr::core {

class Device;

class DeviceNode : public ComponentNode {
public:
    static constexpr unsigned int DEVICE_CONTENTS_MESSAGE = 0;
    static constexpr unsigned int DEVICE_CONTENTS_DELAY_MESSAGE = 1;
    static constexpr unsigned int EFFECTIVE_ACTIVE_MESSAGE = 2;
    static constexpr unsigned int HAS_AUDIO_OUTPUT_MESSAGE = 3;
    static constexpr unsigned int HAS_NOTE_OUTPUT_MESSAGE = 4;

    DeviceNode(Device const* device, bool producesAudio, bool producesNotes);
    ~DeviceNode() override;

    // Takes the node of the device's contents (made when they have none).
    void init() override;
    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    // The device's effective activity changed: the node starts or stops.
    virtual void activeChanged();

    // Audio and note input: the chain's running proxies (null: none). Audio thread.
    virtual void connectChainInputs(engine::AudioOutport const* audio, engine::EventOutport const* notes);
    engine::AudioOutport const* getChainAudioInput() const { return mChainAudioInput; }
    engine::EventOutport const* getChainNoteInput() const { return mChainNoteInput; }
    // Whether notes this device started still sound.
    virtual bool hasPlayingNotes() const { return false; }
    // After the chain changed what the device is told about its inputs.
    virtual void updateOutputRoutingBasedOnProcessing() {}
    // Input 0 audio, 1 notes: passed on to the contents' node.
    void setInputHasRelevantData(int input, bool hasData) override;
    // The relevance the chain last gave; true when (audio, notes) differ from it, which are then kept.
    bool updateChainInputRelevance(bool audio, bool notes);
    // Marks the device to clear its buffers at its next block.
    void clearBuffers() override { mClearBuffersPending = true; }
    bool isClearBuffersPending() const { return mClearBuffersPending; }
    // The mark, which is cleared: the device's block clears its buffers when it was set.
    bool takeClearBuffersPending() {
        bool const pending = mClearBuffersPending;
        mClearBuffersPending = false;
        return pending;
    }

    bool isActive() const { return mActive; }
    bool producesAudio() const { return mProducesAudio; }
    bool producesNotes() const { return mProducesNotes; }
    EngineObjectNode* getContentsNode() const { return mContentsNode; }
    int32_t getContentsDelay() const { return mContentsDelay; }

private:
    EngineObjectNode* mContentsNode = nullptr;
    int32_t mContentsDelay = 0;
    engine::AudioOutport const* mChainAudioInput = nullptr;
    engine::EventOutport const* mChainNoteInput = nullptr;
    bool mChainAudioRelevant = false;
    bool mChainNotesRelevant = false;
    bool mChainRelevanceGiven = false;
    bool mClearBuffersPending = false;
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
