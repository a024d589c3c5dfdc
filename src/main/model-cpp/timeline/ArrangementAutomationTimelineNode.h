// The node of an arrangement automation: the node of its automation event timeline, which it owns. When the
// model replaces the event timeline, message 0 hands over the new one's node (or none); the old one is
// retired by its own object. Built on the object-manager thread; audio thread afterwards.
#pragma once

#include "src/main/model-cpp/timeline/AutomationTimelineNode.h"

namespace mvr::core {

class AutomationEventTimelineNode;
class AutomationTimeline;

class ArrangementAutomationTimelineNode : public AutomationTimelineNode {
public:
    // One node pointer: the automation event timeline's node, or null.
    static constexpr unsigned int SET_AUTOMATION_EVENT_TIMELINE = 0;

    explicit ArrangementAutomationTimelineNode(AutomationTimeline const* timeline);
    ~ArrangementAutomationTimelineNode() override;

    void onMessage(unsigned int message, engine::Arguments const* arguments) override;

    AutomationEventTimelineNode* getAutomationEventTimeline() const { return mEvents; }

private:
    AutomationEventTimelineNode* mEvents = nullptr;
};

} // namespace mvr::core
