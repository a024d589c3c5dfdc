// A marker that a clip can be launched from. Its node is a cue marker node. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/LaunchMarkerBase.h"

namespace mvr::core {

class LaunchMarker : public LaunchMarkerBase {
public:
    LaunchMarker() = default;
    ~LaunchMarker() override = default;
};

} // namespace mvr::core
