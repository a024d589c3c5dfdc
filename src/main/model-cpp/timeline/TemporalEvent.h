// Every event on a timeline. Its time reaches its node in message 0. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/TemporalEventBase.h"

namespace mvr::core {

class TemporalEvent : public TemporalEventBase {
public:
    TemporalEvent() = default;
    ~TemporalEvent() override = default;

    void doSetTime(double time) override;
};

} // namespace mvr::core
