// The node of a clip automation: its automation event timeline and own cue markers (members), the cue
// markers of the clip that holds it and the node of the automated value atom (both borrowed), and the
// free-run switch that chooses which cue markers it loops by. Built on the object-manager thread; audio
// thread afterwards.
#pragma once

#include "src/main/model-cpp/timeline/AutomationTimelineNode.h"

namespace mvr::core {

class AutomationEventTimelineNode;
class ClipAutomationTimeline;
class CueMarkerTimelineNode;

class ClipAutomationTimelineNode : public AutomationTimelineNode {
public:
    static constexpr unsigned int SET_FREE_RUN = 0;
    static constexpr unsigned int SET_VALUE_ATOM = 1;

    explicit ClipAutomationTimelineNode(ClipAutomationTimeline const* timeline);
    ~ClipAutomationTimelineNode() override;

    void onMessage(unsigned int message, engine::Arguments const* arguments) override;

    CueMarkerTimelineNode* getEffectiveCueMarkerTimeline() const { return mFreeRun ? mOwnCueMarkers : mClipCueMarkers; }
    AutomationEventTimelineNode* getAutomationEventTimeline() const { return mEvents; }
    EngineObjectNode* getValueAtomNode() const { return mValueAtomNode; }
    bool isFreeRun() const { return mFreeRun; }

private:
    AutomationEventTimelineNode* mEvents = nullptr;
    CueMarkerTimelineNode* mOwnCueMarkers = nullptr;
    CueMarkerTimelineNode* mClipCueMarkers = nullptr;
    EngineObjectNode* mValueAtomNode = nullptr;
    bool mFreeRun = false;
};

} // namespace mvr::core
