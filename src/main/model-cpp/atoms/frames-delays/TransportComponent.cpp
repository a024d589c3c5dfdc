#include "src/main/model-cpp/atoms/frames-delays/TransportComponent.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/atoms/frames-delays/TransportComponentNode.h"

namespace mvr::common_atoms {

TransportComponent::~TransportComponent() = default;

mvr::core::EngineObjectNode* TransportComponent::doCreateNode() {
    return new TransportComponentNode(this, getUseDoublePrecisionBeattime());
}

void TransportComponent::doSetAbsoluteDelay(int32_t delay) {
    TransportComponentBase::doSetAbsoluteDelay(delay);
    sendMessage(TransportComponentNode::SET_DELAY_MESSAGE, engine::Arguments::createWithInt(delay));
}

void TransportComponent::doSetUseDoublePrecisionBeattime(bool useDoublePrecision) {
    TransportComponentBase::doSetUseDoublePrecisionBeattime(useDoublePrecision);
    sendMessage(TransportComponentNode::SET_PRECISION_MESSAGE, engine::Arguments::createWithBool(useDoublePrecision));
}

} // namespace mvr::common_atoms
