// The node of a modulation mapping: what the modulation of its target reads (amount, delay in samples,
// per-voice or not). Built on the object-manager thread from the mapping; audio thread afterwards.
#pragma once

#include "src/main/model-cpp/component/EngineObjectNode.h"

#include <cstdint>

namespace mvr::core {

class DeviceModulationMapping;

class DeviceModulationMappingNode final : public EngineObjectNode {
public:
    explicit DeviceModulationMappingNode(DeviceModulationMapping const* mapping);

    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    double getAmount() const { return mAmount; }
    int32_t getRelativeDelay() const { return mRelativeDelay; }
    bool isPolyphonic() const { return mPolyphonic; }

private:
    double mAmount;
    int32_t mRelativeDelay;
    bool mPolyphonic;
};

} // namespace mvr::core
