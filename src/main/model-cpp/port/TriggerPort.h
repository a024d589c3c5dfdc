// Trigger ports: engine port type 8. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/TriggerPortBase.h"

namespace mvr::core {

class TriggerPort : public TriggerPortBase {
public:
    TriggerPort() = default;
    ~TriggerPort() override;

    engine::PortType getEnginePort() const override { return 8; }
};

} // namespace mvr::core
