/*
 * Creates the automation's node and swaps its event timeline. The model changes first, then a
 * message carries the new timeline's node over, and the old timeline is released on return.
 */
#include "src/main/model-cpp/timeline/ArrangementAutomationTimeline.h"

#include "model-gen/mavro_core/AutomationEventTimelineBase.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/timeline/ArrangementAutomationTimelineNode.h"

namespace mvr::core {

EngineObjectNode* ArrangementAutomationTimeline::doCreateNode() {
    return new ArrangementAutomationTimelineNode(this);
}

void ArrangementAutomationTimeline::doSetAutomationEventTimeline(AutomationEventTimelineBase* automationEventTimeline) {
    if (automationEventTimeline == getAutomationEventTimeline())
        return;
    // Held until the message is queued: its release may destroy it, which queues its node's deletion.
    base::core::SmartPtr<AutomationEventTimelineBase> old(getAutomationEventTimeline());
    ArrangementAutomationTimelineBase::doSetAutomationEventTimeline(automationEventTimeline);
    // Nothing needs sending without a node: one built later reads the current timeline in its
    // constructor.
    if (!hasNode())
        return;
    // Stays null when the timeline was cleared. The message still goes out, so the node drops its
    // old pointer.
    EngineObjectNode* events = nullptr;
    if (AutomationEventTimelineBase* current = getAutomationEventTimeline())
        events = current->createEngineObjectNodeHierarchy();
    sendMessage(ArrangementAutomationTimelineNode::SET_AUTOMATION_EVENT_TIMELINE,
                engine::Arguments::createWithNodePointer(events));
}

} // namespace mvr::core
