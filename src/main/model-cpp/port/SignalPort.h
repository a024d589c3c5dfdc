// Audio-rate ports: the engine port type follows the channel count (float audio of 1, 2, 4 or 8
// channels; none for 5.1). Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/SignalPortBase.h"

namespace mvr::core {

class SignalPort : public SignalPortBase {
public:
    SignalPort() = default;
    ~SignalPort() override;

    engine::PortType getEnginePort() const override;
};

} // namespace mvr::core
