// The input summation point of a track and the return of a send: an audio bus that sums its
// sources. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/TrackAudioDestinationBase.h"

namespace mvr::core {

class TrackAudioDestination : public TrackAudioDestinationBase {
public:
    TrackAudioDestination() = default;
    ~TrackAudioDestination() override = default;

    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
