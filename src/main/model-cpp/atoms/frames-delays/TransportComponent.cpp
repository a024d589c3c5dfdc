/*
 * Keeps the delay and precision settings in the model and passes each change to
 * TransportComponentNode as a message. A precision change also alters port types, so the root
 * module has to plan its connections again.
 */
#include "src/main/model-cpp/atoms/frames-delays/TransportComponent.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/atoms/frames-delays/TransportComponentNode.h"
#include "src/main/model-cpp/component/RootGenericModule.h"

namespace mvr::common_atoms {

TransportComponent::~TransportComponent() = default;

mvr::core::EngineObjectNode* TransportComponent::doCreateNode() {
    // Only the precision is passed here; the node fetches the delay itself in init.
    return new TransportComponentNode(this, getUseDoublePrecisionBeattime());
}

void TransportComponent::doSetAbsoluteDelay(int32_t delay) {
    TransportComponentBase::doSetAbsoluteDelay(delay);
    sendMessage(TransportComponentNode::SET_DELAY_MESSAGE, engine::Arguments::createWithInt(delay));
}

void TransportComponent::doSetUseDoublePrecisionBeattime(bool useDoublePrecision) {
    TransportComponentBase::doSetUseDoublePrecisionBeattime(useDoublePrecision);
    sendMessage(TransportComponentNode::SET_PRECISION_MESSAGE, engine::Arguments::createWithBool(useDoublePrecision));
    // Without a node there are no connections to renew, and an object outside a root module has
    // none to invalidate.
    if (hasNode()) {
        if (mvr::core::RootGenericModule* root = mvr::core::RootGenericModule::findRootForObject(this))
            root->invalidateConnections();
    }
}

engine::PortType TransportComponent::getPlannedOutPortType(unsigned int index,
                                                           mvr::core::ComponentNode const& node) const {
    // Types 4 and 0 are the node's 64-bit and 32-bit mono signals. Outputs with a fixed type have
    // slot -1 and take the base class's answer.
    if (TransportComponentNode::precisionSlot(index) >= 0)
        return getUseDoublePrecisionBeattime() ? 4 : 0;
    return Component::getPlannedOutPortType(index, node);
}

} // namespace mvr::common_atoms
