#include "src/main/model-cpp/timeline/ArrangementAutomationTimelineNode.h"

#include "model-gen/mavro_core/AutomationEventTimelineBase.h"
#include "src/main/model-cpp/timeline/AutomationEventTimelineNode.h"
#include "src/main/model-cpp/timeline/AutomationTimeline.h"

namespace mvr::core {

ArrangementAutomationTimelineNode::ArrangementAutomationTimelineNode(AutomationTimeline const* timeline)
    : AutomationTimelineNode(timeline) {
    if (timeline != nullptr && timeline->getAutomationEventTimeline() != nullptr)
        mEvents = dynamic_cast<AutomationEventTimelineNode*>(
            timeline->getAutomationEventTimeline()->createEngineObjectNodeHierarchy());
}

ArrangementAutomationTimelineNode::~ArrangementAutomationTimelineNode() {
    delete mEvents;
}

} // namespace mvr::core
