// An event with a duration; the duration reaches its node in message 1. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/EnduringEventBase.h"

namespace mvr::core {

class EnduringEvent : public EnduringEventBase {
public:
    EnduringEvent() = default;
    ~EnduringEvent() override = default;

    void doSetDuration(double duration) override;
};

} // namespace mvr::core
