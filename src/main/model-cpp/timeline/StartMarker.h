// The play start of a clip, held by its cue marker timeline. Its node is a cue marker node. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/StartMarkerBase.h"

namespace mvr::core {

class StartMarker : public StartMarkerBase {
public:
    StartMarker() = default;
    ~StartMarker() override = default;
};

} // namespace mvr::core
