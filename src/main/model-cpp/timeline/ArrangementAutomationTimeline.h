// A track's automation of one parameter in the arrangement. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/ArrangementAutomationTimelineBase.h"

namespace mvr::core {

class ArrangementAutomationTimeline : public ArrangementAutomationTimelineBase {
public:
    ArrangementAutomationTimeline() = default;
    ~ArrangementAutomationTimeline() override = default;

    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
