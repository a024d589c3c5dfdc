// The time signatures of the arrangement. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/TimeSignatureTimelineBase.h"

namespace mvr::core {

class TimeSignatureTimeline : public TimeSignatureTimelineBase {
public:
    TimeSignatureTimeline() = default;
    ~TimeSignatureTimeline() override = default;

    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
