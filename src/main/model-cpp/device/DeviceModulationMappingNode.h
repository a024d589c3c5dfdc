// The node of a modulation mapping: what the modulation of its target reads (amount, delay in samples,
// per-voice or not). Built on the object-manager thread from the mapping; audio thread afterwards.
#pragma once

#include "src/main/model-cpp/component/EngineObjectNode.h"

#include <cstdint>

namespace engine {
class AudioBuffer;
} // namespace engine

namespace mvr::core {

class DeviceModulationMapping;

class DeviceModulationMappingNode final : public EngineObjectNode {
public:
    explicit DeviceModulationMappingNode(DeviceModulationMapping const* mapping);

    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    double getAmount() const { return mAmount; }
    int32_t getRelativeDelay() const { return mRelativeDelay; }
    bool isPolyphonic() const { return mPolyphonic; }
    // The modulation signal of the chunk: outport 0 of the source atom's node, which adopts the mapping's
    // node as its child; null before that or when it offers no audio. Audio thread.
    engine::AudioBuffer const* getSourceBuffer() const;

private:
    double mAmount;
    int32_t mRelativeDelay;
    bool mPolyphonic;
};

} // namespace mvr::core
