// The computer keyboard as a note input; its node drains the keyboard's queue. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/ComputerKeyboardSourceBase.h"

namespace mvr::core {

class ComputerKeyboardSource : public ComputerKeyboardSourceBase {
public:
    ComputerKeyboardSource() = default;
    ~ComputerKeyboardSource() override = default;

    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
