// A track's lane of the arrangement: its clip timeline (mirrored) and automation timelines (stored only). Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/TrackTimelineBase.h"

namespace mvr::core {

class TrackTimeline : public TrackTimelineBase {
public:
    TrackTimeline() = default;
    ~TrackTimeline() override = default;

    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
