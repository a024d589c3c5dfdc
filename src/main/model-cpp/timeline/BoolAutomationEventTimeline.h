// An automation timeline of its kind; its node tells the sequencers which kind it is. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/BoolAutomationEventTimelineBase.h"

namespace mvr::core {

class BoolAutomationEventTimeline : public BoolAutomationEventTimelineBase {
public:
    BoolAutomationEventTimeline() = default;
    ~BoolAutomationEventTimeline() override = default;

    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
