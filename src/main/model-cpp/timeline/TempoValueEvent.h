// A tempo automation point: node and messages of a decimal value event. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/TempoValueEventBase.h"

namespace mvr::core {

class TempoValueEvent : public TempoValueEventBase {
public:
    TempoValueEvent() = default;
    ~TempoValueEvent() override = default;
};

} // namespace mvr::core
