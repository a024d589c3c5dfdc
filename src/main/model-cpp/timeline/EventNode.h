// The node of an event on a timeline: its time, the time its playback starts and its duration, as the
// sequencers read them. A child of its event timeline's node, or a member of a cue marker timeline's
// node (loop region, start and stop markers), which has no parent and notifies nobody.
// Built on the object-manager thread; audio thread afterwards.
#pragma once

#include "src/main/cpp/core/TimeTypes.h"
#include "src/main/model-cpp/component/EngineObjectNode.h"

namespace mvr::core {

class EnduringEvent;
class TemporalEvent;

class EventNode : public EngineObjectNode {
public:
    // Messages of every event node.
    static constexpr unsigned int SET_TIME = 0;
    static constexpr unsigned int SET_DURATION = 1;

    explicit EventNode(TemporalEvent const* event);
    explicit EventNode(EnduringEvent const* event);
    ~EventNode() override = default;

    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    EngineObjectNode* doGetParent() const override { return mParent; }
    // The timeline node that holds the event sets it (TimelineNode::setParentOf).
    void setParentNode(EngineObjectNode* parent) { mParent = parent; }

    // The effective start time follows the time unless a kind of event computes it otherwise.
    virtual void updateEffectiveStartTime() { mEffectiveStartTime = mTime; }

    engine::BeatTime getTime() const { return mTime; }
    engine::BeatTime getEndTime() const { return mTime + mDuration; }
    engine::BeatTime getDuration() const { return mDuration; }
    engine::BeatTime getEffectiveStartTime() const { return mEffectiveStartTime; }
    void setTime(engine::BeatTime time) { mTime = time; }
    void setDuration(engine::BeatTime duration) { mDuration = duration; }
    // Tells the sequencers that play the parent timeline that this event changed.
    void notifyParentTimeline(bool valueChanged);

    // Beats to beat time: × 2^32, truncated toward zero.
    static engine::BeatTime beatsToBeatTime(double beats);

protected:
    engine::BeatTime mEffectiveStartTime = 0;

private:
    engine::BeatTime mTime = 0;
    engine::BeatTime mDuration = 0;
    EngineObjectNode* mParent = nullptr;
};

} // namespace mvr::core
