// Sound value ports: engine port type 27, a discrete parameter that points at a sound. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/SoundPortBase.h"

namespace mvr::core {

class SoundPort : public SoundPortBase {
public:
    SoundPort() = default;
    ~SoundPort() override;

    engine::PortType getEnginePort() const override { return 27; }
};

} // namespace mvr::core
