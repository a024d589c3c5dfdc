// The node of a clip's content: its cue markers (a member), shuffle, accent, loop fade time, time
// signature, and its clip automation timelines in child types 1 (absolute), 2 (additive) and
// 3 (multiplicative); child type 0 is not used. Built on the object-manager thread; audio thread
// afterwards.
#pragma once

#include "model-gen/mavro_core/ClipAutomationSelector.h"
#include "src/main/cpp/core/TimeSignature.h"
#include "src/main/cpp/core/TimeTypes.h"
#include "src/main/model-cpp/timeline/TimelineNode.h"

namespace mvr::core {

class ClipAutomationTimelineNode;
class ClipContentTimeline;
class ClipCueMarkerTimelineNode;

class ClipContentTimelineNode : public TimelineNode {
public:
    static constexpr unsigned int SET_SHUFFLE = 0;
    static constexpr unsigned int SET_ACCENT = 1;
    static constexpr unsigned int SET_TIME_SIGNATURE = 4;

    explicit ClipContentTimelineNode(ClipContentTimeline const* timeline);
    ~ClipContentTimelineNode() override;

    void init() override;
    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    unsigned int getNumChildTypes() const override { return 4; }

    ClipCueMarkerTimelineNode* getCueMarkerTimeline() const { return mCueMarkers; }
    bool getShuffle() const { return mShuffle; }
    double getAccent() const { return mAccent; }
    engine::TimeSignature const& getTimeSignature() const { return mTimeSignature; }
    engine::BeatTime getLoopFadeTime() const { return mLoopFadeTime; }
    void setLoopFadeTime(engine::BeatTime time) { mLoopFadeTime = time; }

    // Audio thread. The first automation of the kind whose value atom node is the given one; null when
    // none, or for a selector that is no kind.
    ClipAutomationTimelineNode* getAutomationTimeline(EngineObjectNode const* valueAtomNode,
                                                      ClipAutomationSelectorEnum selector) const;
    // The automation at index of the kind (absolute for any selector that is no kind); past the end
    // std::out_of_range.
    ClipAutomationTimelineNode* getAutomationTimeline(size_t index, ClipAutomationSelectorEnum selector) const;

private:
    ClipContentTimeline const* mTimeline;
    ClipCueMarkerTimelineNode* mCueMarkers = nullptr;
    bool mShuffle = false;
    double mAccent = 0;
    engine::BeatTime mLoopFadeTime = 0;
    engine::TimeSignature mTimeSignature;
};

} // namespace mvr::core
