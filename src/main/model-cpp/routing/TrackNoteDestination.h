// A track's note input: the notes other tracks and inputs route to it, merged. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/TrackNoteDestinationBase.h"

namespace mvr::core {

class TrackNoteDestination : public TrackNoteDestinationBase {
public:
    TrackNoteDestination() = default;
    ~TrackNoteDestination() override = default;

    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
