/*
 * Turns an event's time and duration from beats into integer beat time and keeps them for
 * playback. The constructors convert the model's values, and later changes come in through
 * onMessage, which converts again, stores the result and then tells the parent timeline.
 */
#include "src/main/model-cpp/timeline/EventNode.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/timeline/EnduringEvent.h"
#include "src/main/model-cpp/timeline/EventTimelineNode.h"
#include "src/main/model-cpp/timeline/TemporalEvent.h"

#include <cmath>

namespace mvr::core {

EventNode::EventNode(TemporalEvent const* event) : EngineObjectNode(event) {
    if (event != nullptr)
        mTime = beatsToBeatTime(event->getTime());
    // Assigned directly, because a virtual updateEffectiveStartTime called from this constructor
    // would not reach a subclass's override.
    mEffectiveStartTime = mTime;
}

EventNode::EventNode(EnduringEvent const* event) : EventNode(static_cast<TemporalEvent const*>(event)) {
    if (event != nullptr)
        mDuration = beatsToBeatTime(event->getDuration());
}

engine::BeatTime EventNode::beatsToBeatTime(double beats) {
    // Out of range (and NaN) would be undefined in the conversion; such times clamp to the ends.
    double const scaled = std::trunc(beats * double(engine::BEAT_TIME_ONE_QUARTER));
    // NaN is the one value that differs from itself; it becomes 0.
    if (!(scaled == scaled))
        return 0;
    // As a double this literal rounds up to 2^63, one more than INT64_MAX, so the equal case must
    // clamp too: 2^31 beats × 2^32 lands exactly on it.
    if (scaled >= 9223372036854775807.0)
        return INT64_MAX;
    if (scaled <= -9223372036854775808.0)
        return INT64_MIN;
    return engine::BeatTime(scaled);
}

// Audio thread.
void EventNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    if (arguments == nullptr || arguments->getCount() < 1)
        return;
    switch (message) {
    case SET_TIME:
        mTime = beatsToBeatTime(arguments->getDouble(0));
        // Has to come before the notification, or sequencers would read the new time with the old
        // effective start.
        updateEffectiveStartTime();
        notifyParentTimeline(false);
        break;
    case SET_DURATION:
        mDuration = beatsToBeatTime(arguments->getDouble(0));
        notifyParentTimeline(false);
        break;
    default:
        break;
    }
}

void EventNode::notifyParentTimeline(bool valueChanged) {
    if (auto* timeline = dynamic_cast<EventTimelineNode*>(mParent))
        timeline->eventChanged(this, valueChanged);
}

} // namespace mvr::core
