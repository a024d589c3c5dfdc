// The on-screen keyboard as a note input; its node drains the keyboard's queue. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/OnscreenKeyboardSourceBase.h"

namespace mvr::core {

class OnscreenKeyboardSource : public OnscreenKeyboardSourceBase {
public:
    OnscreenKeyboardSource() = default;
    ~OnscreenKeyboardSource() override = default;

    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
