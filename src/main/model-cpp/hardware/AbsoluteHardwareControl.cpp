/*
 * Keeps a control's model value and its engine node in step: the node is built from the current
 * value, and later values travel as messages under one id for both directions.
 */
#include "src/main/model-cpp/hardware/AbsoluteHardwareControl.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/hardware/AbsoluteHardwareControlNode.h"

namespace mvr::core {

AbsoluteHardwareControl::~AbsoluteHardwareControl() = default;

EngineObjectNode* AbsoluteHardwareControl::doCreateNode() {
    return new AbsoluteHardwareControlNode(this, getValue(), getShouldTakeOverImmediately());
}

void AbsoluteHardwareControl::doSetValue(double value) {
    AbsoluteHardwareControlBase::doSetValue(value);
    sendMessage(AbsoluteHardwareControlNode::SET_VALUE, engine::Arguments::createWithDouble(value));
}

void AbsoluteHardwareControl::onMessage(unsigned int message, engine::Arguments const* arguments) {
    // The double is read once an argument is known to be there; a value message without one goes
    // to the base class.
    if (message == AbsoluteHardwareControlNode::SET_VALUE && arguments != nullptr && arguments->getCount() >= 1)
        setValue(arguments->getDouble(0));
    else
        AbsoluteHardwareControlBase::onMessage(message, arguments);
}

} // namespace mvr::core
