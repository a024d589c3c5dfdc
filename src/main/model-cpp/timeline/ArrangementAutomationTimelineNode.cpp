/*
 * Keeps the node of the current event timeline. The constructor obtains it from the timeline, a
 * message can replace it later, and the destructor deletes the one held last.
 */
#include "src/main/model-cpp/timeline/ArrangementAutomationTimelineNode.h"

#include "model-gen/mavro_core/AutomationEventTimelineBase.h"
#include "src/main/cpp/core/Arguments.h"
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

// Audio thread. The node it replaces is not destroyed here: its own object retires it.
void ArrangementAutomationTimelineNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    // A message without arguments changes nothing; clearing takes one argument that holds null.
    if (message != SET_AUTOMATION_EVENT_TIMELINE || arguments == nullptr || arguments->getCount() < 1)
        return;
    // Null passes through both casts, so a null argument leaves the node without events.
    mEvents =
        dynamic_cast<AutomationEventTimelineNode*>(static_cast<EngineObjectNode*>(arguments->doGetNodePointer(0)));
}

} // namespace mvr::core
