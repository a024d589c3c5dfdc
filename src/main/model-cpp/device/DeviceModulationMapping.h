// One modulation source driving one value atom: amount, polyphony and delay reach the mapping's node as
// messages 0, 1 and 2, also when a value is unchanged. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/DeviceModulationMappingBase.h"

namespace mvr::core {

class DeviceModulationMapping : public DeviceModulationMappingBase {
public:
    static constexpr unsigned int SET_AMOUNT_MESSAGE = 0;
    static constexpr unsigned int SET_RELATIVE_DELAY_MESSAGE = 1;
    static constexpr unsigned int SET_IS_POLYPHONIC_MESSAGE = 2;

    DeviceModulationMapping() = default;
    ~DeviceModulationMapping() override;

    EngineObjectNode* doCreateNode() override;
    void doSetAmount(double amount) override;
    void doSetIsPolyphonic(bool isPolyphonic) override;
    void doSetRelativeDelay(int32_t relativeDelay) override;
};

} // namespace mvr::core
