#include "src/main/model-cpp/hardware/ButtonHardwareControlNode.h"

#include "src/main/cpp/core/Arguments.h"

namespace mvr::core {

// Audio thread; the argument records come from the pools.
void ButtonHardwareControlNode::pressed(double value, bool report) {
    if (report)
        sendMessage(PRESSED, engine::Arguments::createWithDouble(value));
}

void ButtonHardwareControlNode::released(double value, bool report) {
    if (report)
        sendMessage(RELEASED, engine::Arguments::createWithDouble(value));
}

} // namespace mvr::core
