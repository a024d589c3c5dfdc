/*
 * Turns automation records into a value that is stepped sample by sample. processEventsUpTo takes
 * in records and sets value, slope and remaining ramp length; getNextEventTime then tells how far
 * ramp may advance before something changes. The value has to stand at sample s before records at
 * s are read, since the slope of a new ramp is measured from it.
 */
#include "src/main/model-cpp/sequencer/FloatAutomationInterpolator.h"

#include "src/main/include/engine/event/Events.h"

namespace mvr::core {

namespace {

using Record = engine::InterpolatedAutomationEvent<float>;

Record const& recordAt(engine::EventBufferBase const* buffer, int32_t i) {
    return *static_cast<Record const*>(buffer->getRecord(unsigned(i)));
}

} // namespace

bool FloatAutomationInterpolator::processEventsUpTo(engine::EventBufferBase const* buffer, unsigned s) {
    bool jumped = false;
    if (buffer == nullptr)
        return false;
    while (mReadIndex < int32_t(buffer->getCount())) {
        Record const& r = recordAt(buffer, mReadIndex);
        int64_t const sample = r.time >> 8;
        if (sample > int64_t(s))
            break;
        ++mReadIndex;
        mIsAutomated = r.isAutomated != 0;
        mHasValue = r.rampLength != Record::NO_VALUE;
        if (r.rampLength == Record::NO_VALUE) {
            mSlope = 0.0f;
            mRemaining = 0;
        } else if (r.rampLength > 0) {
            mRemaining = r.rampLength;
            mSlope = (r.targetValue - mValue) * (1.0f / float(r.rampLength));
        } else {
            mValue = r.targetValue;
            mSlope = 0.0f;
            mRemaining = 0;
            jumped = true;
            // A ramp that follows the jump at the same sample stays unread, so that the caller can
            // handle the jump by itself and call again with the same s.
            if (sample == int64_t(s))
                break;
        }
    }
    return jumped;
}

engine::time_fx1616 FloatAutomationInterpolator::getNextEventTime(unsigned s,
                                                                  engine::EventBufferBase const* buffer) const {
    int64_t t = INT32_MAX;
    if (buffer != nullptr && mReadIndex < int32_t(buffer->getCount())) {
        int64_t const next = recordAt(buffer, mReadIndex).time;
        if (next > int64_t(s) << 8)
            t = next;
    }
    if (mRemaining > 0 && int64_t(s) + mRemaining < t / 256)
        return engine::time_fx1616((int64_t(s) + mRemaining) * 256);
    return engine::time_fx1616(t);
}

float FloatAutomationInterpolator::ramp(int samples) {
    if (samples < mRemaining) {
        if (samples >= 1) {
            mRemaining -= samples;
            mValue += float(samples) * mSlope;
        }
    } else if (mRemaining > 0) {
        // No more than the rest of the ramp is added: from 0 to 1 over 4 samples, ramp(3) gives
        // 0.75 and a following ramp(10) ends at 1.
        mValue += float(mRemaining) * mSlope;
        mSlope = 0.0f;
        mRemaining = 0;
    }
    return mValue;
}

} // namespace mvr::core
