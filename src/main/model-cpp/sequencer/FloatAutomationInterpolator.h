// Follows the records of a decimal automation sequencer: jumps set the value, ramps move it linearly
// toward their target over their length, the record without a value leaves it alone. The chain steps it
// from event to event through the chunk. Audio thread; nothing allocates.
#pragma once

#include "src/main/cpp/core/TimeTypes.h"
#include "src/main/include/engine/event/EventBuffer.h"
#include "src/main/model-cpp/sequencer/AutomationInterpolator.h"

#include <cstdint>

namespace mvr::core {

class FloatAutomationInterpolator final : public AutomationInterpolator {
public:
    FloatAutomationInterpolator() = default;

    bool hasActiveOutput() const override { return mSlope != 0.0f; }

    // Chunk start: reading begins at the buffer's first record.
    void beforeProcess() { mReadIndex = 0; }
    // Reads every unread record up to sample s (stopping after a jump that lies exactly at s); whether a
    // jump was read.
    bool processEventsUpTo(engine::EventBufferBase const* buffer, unsigned s);
    // The chunk time where the next change falls after the start of sample s: the next unread record or
    // the end of the running ramp; INT32_MAX without either.
    engine::time_fx1616 getNextEventTime(unsigned s, engine::EventBufferBase const* buffer) const;
    // Advances the running ramp by samples; the value.
    float ramp(int samples);
    float processRange(engine::EventBufferBase const*, unsigned start, unsigned end) {
        return ramp(int(end) - int(start));
    }
    float getValue() const { return mValue; }
    // The value samples ahead on the running ramp, without advancing.
    float getValueIn(int samples) const { return mValue + float(samples) * mSlope; }

    bool isAutomated() const { return mIsAutomated; }
    bool hasValue() const { return mHasValue; }
    int32_t getRemaining() const { return mRemaining; }
    void setProcessingDelay(int32_t samples) { mProcessingDelay = samples; }

private:
    int32_t mProcessingDelay = 0;
    bool mIsAutomated = false;
    bool mHasValue = true;
    float mValue = 0.0f;
    float mSlope = 0.0f;
    int32_t mRemaining = 0;
    int32_t mReadIndex = 0;
};

} // namespace mvr::core
