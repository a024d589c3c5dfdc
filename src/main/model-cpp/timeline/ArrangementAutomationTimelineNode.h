// The node of an arrangement automation: the node of its automation event timeline (a member).
// Built on the object-manager thread; audio thread afterwards.
#pragma once

#include "src/main/model-cpp/timeline/AutomationTimelineNode.h"

namespace mvr::core {

class AutomationEventTimelineNode;
class AutomationTimeline;

class ArrangementAutomationTimelineNode : public AutomationTimelineNode {
public:
    explicit ArrangementAutomationTimelineNode(AutomationTimeline const* timeline);
    ~ArrangementAutomationTimelineNode() override;

    AutomationEventTimelineNode* getAutomationEventTimeline() const { return mEvents; }

private:
    AutomationEventTimelineNode* mEvents = nullptr;
};

} // namespace mvr::core
