// Boolean value ports: engine port type 25, a discrete parameter. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/BooleanPortBase.h"

namespace mvr::core {

class BooleanPort : public BooleanPortBase {
public:
    BooleanPort() = default;
    ~BooleanPort() override;

    engine::PortType getEnginePort() const override { return 25; }
};

} // namespace mvr::core
