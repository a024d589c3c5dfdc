// The engine side of a hardware button: presses and releases are only reported (messages 4 and 5 with
// the value). Built on the object-manager thread; audio thread afterwards.
#pragma once

#include "src/main/model-cpp/hardware/HardwareControlNode.h"

namespace mvr::core {

class alignas(64) ButtonHardwareControlNode final : public HardwareControlNode {
public:
    static constexpr unsigned int PRESSED = 4;
    static constexpr unsigned int RELEASED = 5;

    using HardwareControlNode::HardwareControlNode;
    void pressed(double value, bool report);
    void released(double value, bool report);
};

} // namespace mvr::core
