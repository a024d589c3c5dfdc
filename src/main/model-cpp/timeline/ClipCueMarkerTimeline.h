// The cue markers of a clip: loop region, start and stop markers. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/ClipCueMarkerTimelineBase.h"

namespace mvr::core {

class ClipCueMarkerTimeline : public ClipCueMarkerTimelineBase {
public:
    ClipCueMarkerTimeline() = default;
    ~ClipCueMarkerTimeline() override = default;

    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
