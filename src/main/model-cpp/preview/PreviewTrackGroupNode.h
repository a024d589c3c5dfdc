// The node of a preview player's track group: a track group node with nothing of its own.
#pragma once

#include "src/main/model-cpp/track/TrackNodes.h"

namespace mvr::core {

class alignas(64) PreviewTrackGroupNode : public TrackGroupNode {
public:
    using TrackGroupNode::TrackGroupNode;
};

} // namespace mvr::core
