// The node side of the bus family: where audio or notes enter or leave a part of the document. A source
// bus offers a buffer that others read; a destination bus keeps the ordered list of the source nodes the
// model names (plain pointers, not owned, kept in step by messages 0-2) and, for audio, sums them into its
// own output buffer once per chunk.
//
// Threads: constructed and initialised on the "Object Manager" thread; messages and processing on the
// audio thread. Nothing here allocates or locks after construction.
#pragma once

#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/model-cpp/component/EngineObjectNode.h"

#include <cstdint>
#include <vector>

namespace engine {
class AudioBuffer;
class Context;
} // namespace engine

namespace mvr::core {

class alignas(64) IoBusNode : public EngineObjectNode {
public:
    // The largest internal chunk of the engine: every bus buffer holds one chunk.
    static constexpr uint32_t MAX_CHUNK_FRAMES = 1024;

    explicit IoBusNode(EngineObject const* object) : EngineObjectNode(object) {}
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

private:
    uint32_t mChannelCount;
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

} // namespace mvr::core
