// Decimal value ports: engine port type 9, float events. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/DecimalPortBase.h"

namespace mvr::core {

class DecimalPort : public DecimalPortBase {
public:
    DecimalPort() = default;
    ~DecimalPort() override;

    engine::PortType getEnginePort() const override { return 9; }
};

} // namespace mvr::core
