// A timeline of clips or notes. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/ClipEventTimelineBase.h"

namespace mvr::core {

class ClipEventTimeline : public ClipEventTimelineBase {
public:
    ClipEventTimeline() = default;
    ~ClipEventTimeline() override = default;

    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
