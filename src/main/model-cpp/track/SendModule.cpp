#include "src/main/model-cpp/track/SendModule.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/device/DeviceChainDelayLines.h"
#include "src/main/model-cpp/track/SendModuleNode.h"

namespace mvr::core {

EngineObjectNode* SendModule::doCreateNode() {
    return new SendModuleNode(this);
}

void SendModule::doSetPreFaderResult(bool preFader) {
    SendModuleBase::doSetPreFaderResult(preFader);
    sendMessage(SET_PRE_FADER, engine::Arguments::createWithBool(preFader));
}

void SendModule::doSetOutputAlignmentCompensationDelay(int32_t delay) {
    SendModuleBase::doSetOutputAlignmentCompensationDelay(delay);
    // The line is made here, so that the node's delay neither allocates nor frees on the audio thread.
    sendMessage(SET_OUTPUT_ALIGNMENT_DELAY,
                DeviceChainDelayLines::outputAlignmentDelayMessage(
                    delay, nodeManager() != nullptr && dynamic_cast<SendModuleNode*>(getNode()) != nullptr));
}

} // namespace mvr::core
