// A time-signature change on a time-signature timeline. The engine reads the packed signature
// ("value"), the time and the measure and tick it starts at; the unpacked fields are the
// application's. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/TimeSignatureEventBase.h"

#include <cstdint>

namespace mvr::core {

class TimeSignatureEvent : public TimeSignatureEventBase {
public:
    TimeSignatureEvent() = default;
    ~TimeSignatureEvent() override = default;

    // Message 0 with the time in beats, then message 5 with it as a beat time.
    void doSetTime(double time) override;
    void doSetValue(int32_t value) override;
    void doSetMeasure(int32_t measure) override;
    void doSetTicks(int32_t ticks) override;
    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
