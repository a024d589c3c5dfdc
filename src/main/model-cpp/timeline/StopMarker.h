// The play stop of a clip, held by its cue marker timeline. Its node is a cue marker node. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/StopMarkerBase.h"

namespace mvr::core {

class StopMarker : public StopMarkerBase {
public:
    StopMarker() = default;
    ~StopMarker() override = default;
};

} // namespace mvr::core
