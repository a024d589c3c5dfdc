/*
 * Links a relative control to its node and to the document's request buffer. Movements by the
 * application go down to the node, which applies them without a report; movements made in the
 * engine come up as message 7 and are queued in the buffer. Sensitivity and step size are given to
 * the node when it is built and by message after that.
 */
#include "src/main/model-cpp/hardware/RelativeHardwareControl.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/document/MavroDocumentRequestBuffer.h"
#include "src/main/model-cpp/hardware/HardwareController.h"
#include "src/main/model-cpp/hardware/RelativeHardwareControlNode.h"

namespace mvr::core {

void RelativeHardwareControl::onMessage(unsigned int message, engine::Arguments const* arguments) {
    if (message != ADJUSTED_FROM_ENGINE) {
        RelativeHardwareControlBase::onMessage(message, arguments);
        return;
    }
    // A report without a double in its first slot is dropped, so getDouble below reads a slot of
    // the right type.
    if (arguments == nullptr || arguments->getCount() < 1 || arguments->getSlotType(0) != engine::Arguments::DOUBLE)
        return;
    if (MavroDocumentRequestBuffer* buffer = getRequestBuffer())
        buffer->addRelativeHardwareControlAdjustment(this, arguments->getDouble(0));
}

void RelativeHardwareControl::adjustedFromApplication(double relativeAmount) {
    sendMessage(RelativeHardwareControlNode::ADJUST_FROM_APPLICATION,
                engine::Arguments::createWithDouble(relativeAmount));
}

void RelativeHardwareControl::doSetSensitivity(double sensitivity) {
    // The model is updated before the node is told, so a node built later starts from the same
    // value.
    RelativeHardwareControlBase::doSetSensitivity(sensitivity);
    sendMessage(RelativeHardwareControlNode::SET_SENSITIVITY, engine::Arguments::createWithDouble(sensitivity));
}

void RelativeHardwareControl::doSetStepSize(double stepSize) {
    RelativeHardwareControlBase::doSetStepSize(stepSize);
    sendMessage(RelativeHardwareControlNode::SET_STEP_SIZE, engine::Arguments::createWithDouble(stepSize));
}

EngineObjectNode* RelativeHardwareControl::doCreateNode() {
    return new RelativeHardwareControlNode(this, getSensitivity(), getStepSize());
}

MavroDocumentRequestBuffer* RelativeHardwareControl::getRequestBuffer() {
    // A null answer is not kept, so the control asks its controller again at the next movement.
    if (mRequestBuffer == nullptr)
        if (HardwareController* controller = getController())
            mRequestBuffer = controller->getRequestBuffer();
    return mRequestBuffer;
}

HardwareController* RelativeHardwareControl::getController() const {
    // Null when the control has no parent or its parent is of another type.
    return dynamic_cast<HardwareController*>(getParent());
}

} // namespace mvr::core
