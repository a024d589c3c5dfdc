// The node of a time-signature change: the packed signature and the beat time, measure and tick it
// starts at. Built on the object-manager thread; audio thread afterwards.
#pragma once

#include "src/main/model-cpp/timeline/EventNode.h"

#include <cstdint>

namespace mvr::core {

class TimeSignatureEvent;

class TimeSignatureEventNode : public EventNode {
public:
    static constexpr unsigned int SET_VALUE = 4;
    static constexpr unsigned int SET_START_TIME = 5;
    static constexpr unsigned int SET_START_MEASURE = 6;
    static constexpr unsigned int SET_START_TICKS = 7;

    explicit TimeSignatureEventNode(TimeSignatureEvent const* event);

    void onMessage(unsigned int message, engine::Arguments const* arguments) override;

    int32_t getValue() const { return mValue; }
    engine::BeatTime getStartTime() const { return mStartTime; }
    int32_t getStartMeasure() const { return mStartMeasure; }
    int32_t getStartTicks() const { return mStartTicks; }

private:
    int32_t mValue = 0;
    engine::BeatTime mStartTime = 0;
    int32_t mStartMeasure = 0;
    int32_t mStartTicks = 0;
};

} // namespace mvr::core
