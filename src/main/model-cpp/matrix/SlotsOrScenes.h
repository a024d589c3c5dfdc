// What a column of launcher slots and a list of scenes share. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/SlotsOrScenesBase.h"

namespace mvr::core {

class SlotsOrScenes : public SlotsOrScenesBase {
public:
    SlotsOrScenes() = default;
    ~SlotsOrScenes() override = default;
};

} // namespace mvr::core
