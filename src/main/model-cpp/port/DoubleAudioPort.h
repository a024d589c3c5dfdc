// 64-bit audio ports: engine port type 4, one channel of doubles, whatever the channel count
// inherited from the signal ports says. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/DoubleAudioPortBase.h"

namespace mvr::core {

class DoubleAudioPort : public DoubleAudioPortBase {
public:
    DoubleAudioPort() = default;
    ~DoubleAudioPort() override;

    engine::PortType getEnginePort() const override { return 4; }
};

} // namespace mvr::core
