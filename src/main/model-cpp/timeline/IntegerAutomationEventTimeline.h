// An automation timeline of its kind; its node tells the sequencers which kind it is. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/IntegerAutomationEventTimelineBase.h"

namespace mvr::core {

class IntegerAutomationEventTimeline : public IntegerAutomationEventTimelineBase {
public:
    IntegerAutomationEventTimeline() = default;
    ~IntegerAutomationEventTimeline() override = default;

    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
