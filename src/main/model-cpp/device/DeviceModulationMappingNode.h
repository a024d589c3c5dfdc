// The node of a modulation mapping: what the modulation of its target reads (amount, delay in samples,
// per-voice or not). Built on the object-manager thread from the mapping; audio thread afterwards.
#pragma once

#include "src/main/cpp/NodeManager.h"
#include "src/main/model-cpp/component/EngineObjectNode.h"

#include <cstdint>
#include <memory>

namespace engine {
class AudioBuffer;
class Context;
class FixedDelayProcessor;
} // namespace engine

namespace mvr::core {

class DeviceModulationMapping;
class ValueAtomNode;

// A mapping's delay for a new "relative_delay", made on the object-manager thread and carried in the
// message that sets it; the node swaps it for the one it replaces, which goes back in the block.
struct ModulationDelayBlock : RetiredBlock {
    ModulationDelayBlock();
    ~ModulationDelayBlock() override;
    // Started and set to the delay (null for none).
    static ModulationDelayBlock* forDelay(int samples);

    std::unique_ptr<engine::FixedDelayProcessor> delay;
};

class DeviceModulationMappingNode final : public EngineObjectNode {
public:
    explicit DeviceModulationMappingNode(DeviceModulationMapping const* mapping);
    ~DeviceModulationMappingNode() override;

    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    double getAmount() const { return mAmount; }
    int32_t getRelativeDelay() const { return mRelativeDelay; }
    bool isPolyphonic() const { return mPolyphonic; }
    // The value node whose parameter the mapping modulates (it keeps the mapping among its modulation
    // children), told when the mapping's polyphony changes; null outside one. Audio thread.
    void setTarget(ValueAtomNode* target) { mTarget = target; }
    ValueAtomNode* getTarget() const { return mTarget; }
    // The modulation signal of the chunk: outport 0 of the source atom's node, which adopts the mapping's
    // node as its child; null before that or when it offers no audio. Audio thread.
    engine::AudioBuffer const* getSourceBuffer() const;
    // The same, delayed by "relative_delay" samples: with no delay the source's buffer itself, else the
    // delay's output, run once per engine iteration. A changed source buffer (or a polyphonic source)
    // is connected to the delay again first.
    engine::AudioBuffer const* getSourceBuffer(engine::Context const* context) const;

private:
    // Mono, the modulation signal; null while no positive delay was set.
    std::unique_ptr<engine::FixedDelayProcessor> mDelay;
    mutable engine::AudioBuffer const* mLastSource = nullptr;
    ValueAtomNode* mTarget = nullptr;
    mutable uint64_t mDelayedIteration = UINT64_MAX;
    double mAmount;
    int32_t mRelativeDelay;
    bool mPolyphonic;
};

} // namespace mvr::core
