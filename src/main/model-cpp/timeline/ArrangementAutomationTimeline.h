// A track's automation of one parameter in the arrangement. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/ArrangementAutomationTimelineBase.h"

namespace mvr::core {

class ArrangementAutomationTimeline : public ArrangementAutomationTimelineBase {
public:
    ArrangementAutomationTimeline() = default;
    ~ArrangementAutomationTimeline() override = default;

    EngineObjectNode* doCreateNode() override;
    // A replaced event timeline: the node is told of the new one's node (message 0) before the old event
    // timeline is let go, so the node never refers to a node on its way to deletion.
    void doSetAutomationEventTimeline(AutomationEventTimelineBase* automationEventTimeline) override;
};

} // namespace mvr::core
