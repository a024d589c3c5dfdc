/*
 * Refuses edits of the control list and finds the document's request buffer on demand. The buffer
 * is kept at two levels, here and in each relative control that asked for it, so both must be
 * cleared together.
 */
#include "src/main/model-cpp/hardware/HardwareController.h"

#include "base/core/Assert.h"
#include "model-gen/mavro_core/MavroDocumentClass.h"
#include "src/main/model-cpp/document/MavroDocument.h"
#include "src/main/model-cpp/hardware/HardwareControllerNode.h"
#include "src/main/model-cpp/hardware/RelativeHardwareControl.h"

namespace mvr::core {

EngineObjectNode* HardwareController::doCreateNode() {
    return new HardwareControllerNode(this);
}

void HardwareController::doAddHardwareControl(HardwareControl* /*control*/, uint64_t /*index*/) {
    QUENDA_ILLEGAL_STATE("Cannot edit items");
}

void HardwareController::doRemoveHardwareControl(HardwareControl* /*control*/, uint64_t /*index*/, bool /*deleted*/) {
    QUENDA_ILLEGAL_STATE("Cannot edit items");
}

void HardwareController::doClearHardwareControls() {
    QUENDA_ILLEGAL_STATE("Cannot edit items");
}

MavroDocumentRequestBuffer* HardwareController::getRequestBuffer() {
    // Only a buffer that was found is kept. A null result is looked up again at the next call, so
    // a controller asked too early still finds its buffer later.
    if (mRequestBuffer == nullptr) {
        auto* document = dynamic_cast<MavroDocument*>(getAncestorOfType(MavroDocumentClass::getInstance()));
        if (document != nullptr)
            mRequestBuffer = document->getRequestBuffer();
    }
    return mRequestBuffer;
}

void HardwareController::forgetRequestBuffer() {
    // Cleared before the controls, which refill their own copies from this one. The next request
    // searches the ancestors again.
    mRequestBuffer = nullptr;
    for (uint64_t i = 0; i < getHardwareControlCount(); ++i)
        if (auto* control = dynamic_cast<RelativeHardwareControl*>(getHardwareControlAt(i)))
            control->forgetRequestBuffer();
}

} // namespace mvr::core
