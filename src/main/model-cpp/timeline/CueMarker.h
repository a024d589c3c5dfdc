// A marker on a cue marker timeline (launch, start and stop markers). Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/CueMarkerBase.h"

namespace mvr::core {

class CueMarker : public CueMarkerBase {
public:
    CueMarker() = default;
    ~CueMarker() override = default;

    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
