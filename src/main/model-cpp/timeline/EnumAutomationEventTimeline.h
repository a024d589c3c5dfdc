// An automation timeline of its kind; its node tells the sequencers which kind it is. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/EnumAutomationEventTimelineBase.h"

namespace mvr::core {

class EnumAutomationEventTimeline : public EnumAutomationEventTimelineBase {
public:
    EnumAutomationEventTimeline() = default;
    ~EnumAutomationEventTimeline() override = default;

    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
