// Markers and the loop region; the loop switch reaches the node in message 1. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/CueMarkerTimelineBase.h"

namespace mvr::core {

class CueMarkerTimeline : public CueMarkerTimelineBase {
public:
    CueMarkerTimeline() = default;
    ~CueMarkerTimeline() override = default;

    void doSetIsLoopEnabled(bool enabled) override;
    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
