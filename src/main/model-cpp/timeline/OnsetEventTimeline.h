// A timeline of detected onsets, found by its engine lookup id. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/OnsetEventTimelineBase.h"

namespace mvr::core {

class OnsetEventTimeline : public OnsetEventTimelineBase {
public:
    OnsetEventTimeline() = default;
    ~OnsetEventTimeline() override = default;

    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
