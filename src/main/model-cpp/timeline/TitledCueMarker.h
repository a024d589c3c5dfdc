// A launch marker with a name; the name stays in the model and never reaches the node. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/TitledCueMarkerBase.h"

namespace mvr::core {

class TitledCueMarker : public TitledCueMarkerBase {
public:
    TitledCueMarker() = default;
    ~TitledCueMarker() override = default;
};

} // namespace mvr::core
