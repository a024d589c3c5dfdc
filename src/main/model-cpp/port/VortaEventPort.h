// Event ports of compiled DSP code: the engine port type carries the event payload size and whether the
// port keeps its last value across blocks, in the engine's own encoding, so that model and engine agree
// on one formula. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/VortaEventPortBase.h"

namespace mvr::core {

class VortaEventPort : public VortaEventPortBase {
public:
    VortaEventPort() = default;
    ~VortaEventPort() override;

    engine::PortType getEnginePort() const override;
};

} // namespace mvr::core
