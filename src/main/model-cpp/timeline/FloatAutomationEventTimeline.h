// An automation timeline of its kind; its node tells the sequencers which kind it is. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/FloatAutomationEventTimelineBase.h"

namespace mvr::core {

class FloatAutomationEventTimeline : public FloatAutomationEventTimelineBase {
public:
    FloatAutomationEventTimeline() = default;
    ~FloatAutomationEventTimeline() override = default;

    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
