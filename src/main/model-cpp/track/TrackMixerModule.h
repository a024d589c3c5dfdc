// A track's mixer: the strip plus the crossfade mode. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/TrackMixerModuleBase.h"

namespace mvr::core {

class TrackMixerModule : public TrackMixerModuleBase {
public:
    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
