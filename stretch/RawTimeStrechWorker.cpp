/*
 * Ends a raw voice with a linear fade that can be moved until playback reaches it.
 */
#include "stretch/RawTimeStrechWorker.h"

#include <algorithm>

namespace mvr::core {

// With no fade length, start equals end and gainAt steps from 1 to 0 without using the scale.
RawStopFade::RawStopFade(int64_t stopFrame, int64_t fadeLength)
    : end(stopFrame), start(stopFrame - fadeLength), scale(fadeLength > 0 ? 1.0f / float(fadeLength) : 1.0f) {}

void RawStopFade::moveTo(int64_t frame, int64_t current) {
    // Moving a fade that has begun would make the gain jump.
    if (start <= current)
        return;
    int64_t const length = end - start;
    // A 100-frame fade moved to 550 at frame 500 runs from 500 to 600.
    start = std::max(frame - length, current);
    end = start + length;
}

RawTimeStrechWorker::RawTimeStrechWorker(int32_t channels, int32_t sourceRate, int32_t engineRate, int64_t stopFrame,
                                         int64_t fadeLength)
    : InterpolatingTimeStrechWorker(channels, sourceRate, engineRate, false), mFade(stopFrame, fadeLength) {}

void RawTimeStrechWorker::setStopPosition(int64_t frame) {
    mFade.moveTo(frame, mPosition >> 32);
}

void RawTimeStrechWorker::applyStopFade(int64_t position, float& left, float& right) {
    int64_t const i = position >> 32;
    if (i <= mFade.start)
        return;
    float const g = mFade.gainAt(i);
    left *= g;
    right *= g;
}

} // namespace mvr::core
