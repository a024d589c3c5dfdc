// The nodes of the port observers. After every chunk the document's root node asks each to condense what
// flowed through its observed outport into its readout in shared memory (little-endian):
// - event activity: uint32, 10 after a chunk with events, else one less than before, never below 0;
// - discrete parameter value: int32, the value in force on the port (bool as 1 or 0), 0 on other ports;
// - audio: the means and peaks of channels 1 and 2 (four floats), the uint16 write index of a ring of
//   1024 int8 samples (one sample every 100 frames, x 127 truncated and held at -128..127), and a flag
//   telling that the last chunk was a constant pattern; 1043 bytes.
// Each field is written whole, the ring index before the sample it points at, since the application reads
// without synchronisation. Built on the object-manager thread; audio thread afterwards.
#pragma once

#include "src/main/model-cpp/component/EngineObjectNode.h"

#include <cstdint>
#include <memory>

namespace engine {
class Context;
class Outport;
} // namespace engine

namespace mvr::core {

class EngineSharedMemoryHelperNode;
class PortObserver;

class PortObserverNode : public EngineObjectNode {
public:
    explicit PortObserverNode(PortObserver const* observer);
    ~PortObserverNode() override;

    // Audio thread, after the chunk.
    virtual void collectData(engine::Context const* context) = 0;

    EngineSharedMemoryHelperNode* getHelper() const { return mHelper.get(); }
    // The observed node's outport of the port index; null without an observed node.
    engine::Outport* doGetOutportToObserve() const;
    EngineObjectNode* getObservedNode() const { return mObserved; }

protected:
    // The readout, when `bytes` fit there; else null.
    unsigned char* readout(uint32_t bytes) const;

private:
    std::unique_ptr<EngineSharedMemoryHelperNode> mHelper;
    EngineObjectNode* mObserved;
    int32_t mPortIndex;
};

class EventPortObserverNode : public PortObserverNode {
public:
    static constexpr uint32_t READOUT_BYTES = 4;
    static constexpr uint32_t ACTIVE_COUNT = 10;

    using PortObserverNode::PortObserverNode;
    void collectData(engine::Context const* context) override;
};

class DiscreteParameterPortObserverNode : public PortObserverNode {
public:
    static constexpr uint32_t READOUT_BYTES = 4;

    using PortObserverNode::PortObserverNode;
    void collectData(engine::Context const* context) override;
};

class AudioPortObserverNode : public PortObserverNode {
public:
    static constexpr uint32_t READOUT_BYTES = 1043;
    static constexpr uint32_t RING_OFFSET = 18;
    static constexpr uint32_t RING_SIZE = 1024;
    static constexpr uint32_t CONSTANT_FLAG_OFFSET = 1042;
    static constexpr int32_t FRAMES_PER_SAMPLE = 100;

    using PortObserverNode::PortObserverNode;
    void collectData(engine::Context const* context) override;

private:
    int32_t mWaveformCountdown = 0;
};

} // namespace mvr::core
