// What a launcher slot and a scene share. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/SlotOrSceneBase.h"

namespace mvr::core {

class SlotOrScene : public SlotOrSceneBase {
public:
    SlotOrScene() = default;
    ~SlotOrScene() override = default;
};

} // namespace mvr::core
