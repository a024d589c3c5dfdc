// A track mixer that also holds a crossfade assignment, which stays in the model: on the engine side it
// is a track mixer. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/ChannelTrackMixerModuleBase.h"

namespace mvr::core {

class ChannelTrackMixerModule : public ChannelTrackMixerModuleBase {};

} // namespace mvr::core
