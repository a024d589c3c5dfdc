// Note trigger ports: engine port type 14. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/NoteTriggerPortBase.h"

namespace mvr::core {

class NoteTriggerPort : public NoteTriggerPortBase {
public:
    NoteTriggerPort() = default;
    ~NoteTriggerPort() override;

    engine::PortType getEnginePort() const override { return 14; }
};

} // namespace mvr::core
