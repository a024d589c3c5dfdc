/*
 * Stores a switch point's value in the model, then posts it to the node.
 */
#include "src/main/model-cpp/timeline/BoolValueEvent.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/timeline/BoolValueEventNode.h"

namespace mvr::core {

void BoolValueEvent::doSetValue(bool value) {
    BoolValueEventBase::doSetValue(value);
    // Reads the value back after the base setter, so model and node agree on what was stored.
    sendMessage(BoolValueEventNode::SET_VALUE, engine::Arguments::createWithBool(getValue()));
}

EngineObjectNode* BoolValueEvent::doCreateNode() {
    return new BoolValueEventNode(this);
}

} // namespace mvr::core
