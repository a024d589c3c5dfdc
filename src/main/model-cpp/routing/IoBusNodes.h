// The node side of the bus family: where audio or notes enter or leave a part of the document. A source
// bus offers a buffer that others read; a destination bus keeps the ordered list of the source nodes the
// model names (plain pointers, not owned, kept in step by messages 0-2) and, for audio, sums them into its
// own output buffer once per chunk. The audio sources here: selectable sources (another node's outport),
// send sources (muted by track mixers) and the device's inputs.
//
// Threads: constructed and initialised on the "Object Manager" thread; messages and processing on the
// audio thread. Nothing here allocates or locks after construction.
#pragma once

#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/model-cpp/component/EngineObjectNode.h"
#include "src/main/model-cpp/component/NodeChildContainer.h"

#include <cstdint>
#include <vector>

namespace engine {
class AudioBuffer;
class Context;
class EventOutport;
class IoDevice;
} // namespace engine

namespace mvr::core {

class alignas(64) IoBusNode : public EngineObjectNode {
public:
    // The largest internal chunk of the engine: every bus buffer holds one chunk.
    static constexpr uint32_t MAX_CHUNK_FRAMES = 1024;

    explicit IoBusNode(EngineObject const* object) : EngineObjectNode(object) {}

    // The channels of a bus of the given "audio_bus_type" ordinal: "mono" 1, "stereo" 2, anything else 0.
    static uint32_t channelCountOf(int32_t busTypeOrdinal) {
        return busTypeOrdinal == 0 ? 1u : busTypeOrdinal == 1 ? 2u : 0u;
    }
};

class alignas(64) SourceIoBusNode : public IoBusNode {
public:
    using IoBusNode::IoBusNode;
    // Whether a track may monitor this source as a live input.
    virtual bool isLiveInput() const = 0;
};

class alignas(64) AudioSourceNode : public SourceIoBusNode {
public:
    AudioSourceNode(EngineObject const* object, uint32_t channelCount)
        : SourceIoBusNode(object), mChannelCount(channelCount) {}
    // The buffer the source offers this chunk, or null.
    virtual engine::AudioBuffer const* getBuffer() const = 0;
    virtual engine::AudioOutport* getBusOutport() = 0;
    virtual int getAudioRecordingLatency(int /*totalProcessingDelay*/, int /*recordingCorrectionOffset*/) const {
        return 0;
    }
    uint32_t getChannelCount() const { return mChannelCount; }
    AudioSourceNode const* asAudioSourceNode() const override { return this; }

private:
    uint32_t mChannelCount;
};

class alignas(64) NoteSourceNode : public SourceIoBusNode {
public:
    using SourceIoBusNode::SourceIoBusNode;
    virtual int getNoteRecordingLatency(int /*totalProcessingDelay*/, int /*recordingCorrectionOffset*/) const {
        return 0;
    }
    engine::EventOutport* getNoteOutport() const { return mNoteOutport; }
    void setNotePortToUse(engine::EventOutport* outport) { mNoteOutport = outport; }

private:
    engine::EventOutport* mNoteOutport = nullptr;
};

// A source that stands for an outport another node produces (a device output, the monitoring router's
// output); silent until that node hands its outport over. Model to node: 0 sets the recording delay.
class alignas(64) SelectableAudioSourceNode : public AudioSourceNode {
public:
    static constexpr unsigned int SET_RECORDING_DELAY = 0;

    SelectableAudioSourceNode(EngineObject const* object, uint32_t channelCount, int recordingDelay)
        : AudioSourceNode(object, channelCount), mRecordingDelay(recordingDelay) {}

    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    engine::Outport* getOutport(unsigned int index) override;
    bool isLiveInput() const override { return false; }
    engine::AudioBuffer const* getBuffer() const override;
    engine::AudioOutport* getBusOutport() override { return mRepresented; }
    int getAudioRecordingLatency(int, int) const override { return mRecordingDelay; }

    // The node that produces the output, on the object-manager thread while it builds itself.
    void setOutportToRepresent(engine::AudioOutport* outport) { mRepresented = outport; }
    int getRecordingDelay() const { return mRecordingDelay; }

private:
    engine::AudioOutport* mRepresented = nullptr;
    int mRecordingDelay;
};

// What a send source asks of the track mixers it is muted from: whether the mixer's effective send mute
// is on in this chunk. Implemented by the track mixer module's node.
class SendMuteState {
public:
    virtual ~SendMuteState() = default;
    virtual bool isSendMuted() const = 0;
};

// The output of a send: the send module's node hands over its outport. Silent while any listed track
// mixer mutes its sends. Child type 0: the track mixer modules' nodes (not owned), in model order.
class alignas(64) SendAudioSourceNode : public AudioSourceNode {
public:
    static constexpr unsigned int TRACK_MIXERS_TO_MUTE_FROM = 0;

    SendAudioSourceNode(EngineObject const* object, uint32_t channelCount) : AudioSourceNode(object, channelCount) {}

    engine::Outport* getOutport(unsigned int index) override;
    bool isLiveInput() const override { return false; }
    engine::AudioBuffer const* getBuffer() const override;
    engine::AudioOutport* getBusOutport() override { return mRepresented; }
    void addChildNode(unsigned int childType, EngineObjectNode* child, size_t index) override;
    void removeChildNode(unsigned int childType, EngineObjectNode* child, size_t index) override;
    void clearChildNodes(unsigned int childType) override;
    NodeChildContainerBase* getChildContainerForChanges(unsigned int childType) const override;

    void setOutportToRepresent(engine::AudioOutport* outport) { mRepresented = outport; }
    size_t getMixerCount() const { return mMixers.getChildCount(); }
    EngineObjectNode* getMixerAt(size_t index) const { return mMixers.getChildAt(index); }

private:
    engine::AudioOutport* mRepresented = nullptr;
    mutable SharedNodeChildContainer<EngineObjectNode> mMixers;
};

// Device inputs as a source: the routed input channels (at most eight) pulled into a stereo outport.
// A routed channel the device does not have is treated as unrouted, checked every chunk against the
// device in use, so that a smaller device later never reads past its inputs.
class alignas(64) EngineHardwareAudioSourceNode : public AudioSourceNode {
public:
    static constexpr int MAX_ROUTED_CHANNELS = 8;

    EngineHardwareAudioSourceNode(EngineObject const* object, uint32_t channelCount);
    ~EngineHardwareAudioSourceNode() override;

    void init() override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    engine::Outport* getOutport(unsigned int index) override;
    bool isLiveInput() const override { return true; }
    engine::AudioBuffer const* getBuffer() const override { return mOutput.getBuffer(); }
    engine::AudioOutport* getBusOutport() override { return &mOutput; }
    int getAudioRecordingLatency(int totalProcessingDelay, int recordingCorrectionOffset) const override;

    // Object-manager thread, before the node is reachable (the model object's doCreateNode does it): byte
    // k is the device input of bus channel k; the first eight are kept.
    void setChannelRouting(uint8_t const* routing, size_t count);
    void setCompensateLatencyForAudioRecording(bool compensate) { mCompensateLatency = compensate; }
    // The node of the source's "vu_meter", owned from now on; it runs after every pull.
    void setVuMeterNode(EngineObjectNode* meter) { mVuMeter = meter; }
    EngineObjectNode* getVuMeterNode() const { return mVuMeter; }
    // For tests: the device to pull from instead of the engine's.
    void setDevice(engine::IoDevice* device) { mDevice = device; }

    // Audio thread.
    void processf(engine::Context const* context);

    int const* getChannelRouting() const { return mRouting; }
    int getRoutedCount() const { return mRoutedCount; }
    bool hasRouting() const { return mHasRouting; }

private:
    engine::IoDevice* device() const;

    engine::AudioOutport mOutput;
    int mRouting[MAX_ROUTED_CHANNELS] = {};
    int mRoutedCount = 0;
    bool mHasRouting = false;
    bool mCompensateLatency = false;
    engine::IoDevice* mDevice = nullptr;
    EngineObjectNode* mVuMeter = nullptr;
};

class alignas(64) DestinationIoBusNode : public IoBusNode {
public:
    // Model to node: 0 inserts a source (int32 index, node pointer, and a larger ChildList made on the
    // object-manager thread when the sources would not fit the list's room, or none), 1 removes one
    // (int32 index, node pointer), 2 removes them all. The list never grows on the audio thread when
    // the sender plans its room (RESERVED_SOURCES to begin with).
    enum Message : unsigned int { ADD_SOURCE = 0, REMOVE_SOURCE = 1, CLEAR_SOURCES = 2 };
    static constexpr size_t RESERVED_SOURCES = 64;

    explicit DestinationIoBusNode(EngineObject const* object);

    void init() override;
    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    virtual void onAddSource(int /*index*/) {}
    virtual void onRemoveSource(int /*index*/) {}

    // Object-manager thread, before the node is reachable from the audio thread.
    void addInitialSource(EngineObjectNode* source) { mSources.push_back(source); }
    size_t getSourceCount() const { return mSources.size(); }
    EngineObjectNode* getSourceAt(size_t index) const { return mSources[index]; }
    bool hasSources() const { return !mSources.empty(); }

private:
    std::vector<EngineObjectNode*> mSources;
};

class alignas(64) AudioDestinationNode : public DestinationIoBusNode {
public:
    AudioDestinationNode(EngineObject const* object, uint32_t channelCount);

    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    engine::Outport* getOutport(unsigned int index) override;
    void stopProcessing() override;

    // Audio thread: the sum of the processing sources, silent without one.
    void processf(engine::Context const* context);
    // The buffer of source `index` when that source is processing, else null.
    engine::AudioBuffer const* getBufferForSource(int index) const;
    engine::AudioBuffer* getOutputBuffer() const { return mOutput.getBuffer(); }
    uint32_t getChannelCount() const { return mChannelCount; }

private:
    uint32_t const mChannelCount;
    engine::AudioOutport mOutput;
};

class alignas(64) TrackAudioDestinationNode : public AudioDestinationNode {
public:
    using AudioDestinationNode::AudioDestinationNode;
};

// The cue and preview buses.
class alignas(64) MonitoringAudioDestinationNode : public AudioDestinationNode {
public:
    using AudioDestinationNode::AudioDestinationNode;
    bool isMonitoring() const { return hasSources(); }
};

class alignas(64) MonitoringRouterAudioDestinationNode : public AudioDestinationNode {
public:
    using AudioDestinationNode::AudioDestinationNode;
};

} // namespace mvr::core
