// Biquad value ports: engine port type 26, a discrete parameter of coefficients. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/BiquadPortBase.h"

namespace mvr::core {

class BiquadPort : public BiquadPortBase {
public:
    BiquadPort() = default;
    ~BiquadPort() override;

    engine::PortType getEnginePort() const override { return 26; }
};

} // namespace mvr::core
