// A group of tracks: the document's top level is one, and a group can be a main track of another. The
// storage is generated; the group's engine node (TrackGroupNode) owns the nodes of its tracks. The
// group's "active" attribute and its owned track lists mirror into the node once the model carries them;
// until then a group's node starts active and empty. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/TrackGroupBase.h"

namespace mvr::core {

class TrackGroup : public TrackGroupBase {
public:
    TrackGroup() = default;
    ~TrackGroup() override = default;

    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
