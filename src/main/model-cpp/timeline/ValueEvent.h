// An automation point. "original_event" and "preview_index" are for the application only. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/ValueEventBase.h"

namespace mvr::core {

class ValueEvent : public ValueEventBase {
public:
    ValueEvent() = default;
    ~ValueEvent() override = default;
};

} // namespace mvr::core
