// Integer value ports: engine port type 24, a discrete parameter, as indexed ports. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/IntegerPortBase.h"

namespace mvr::core {

class IntegerPort : public IntegerPortBase {
public:
    IntegerPort() = default;
    ~IntegerPort() override;

    engine::PortType getEnginePort() const override { return 24; }
};

} // namespace mvr::core
