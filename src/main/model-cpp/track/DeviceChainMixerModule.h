// The mixer of a nested device chain: the strip plus the chain's three audio output sources (before the
// fader, after it, after it with the compensation delay). Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/DeviceChainMixerModuleBase.h"

namespace mvr::core {

class DeviceChainMixerModule : public DeviceChainMixerModuleBase {
public:
    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
