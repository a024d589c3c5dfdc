// The level display of a device chain's input: a VU meter atom and a note trigger LED atom, whose nodes
// its node builds in place. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/DeviceChainMeterBase.h"

namespace mvr::core {

class DeviceChainMeter : public DeviceChainMeterBase {
public:
    // A device chain meter node.
    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
