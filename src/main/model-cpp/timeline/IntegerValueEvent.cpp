/*
 * Stores an integer point's value in the model, then sends the stored value to the node.
 */
#include "src/main/model-cpp/timeline/IntegerValueEvent.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/timeline/IntegerValueEventNode.h"

namespace mvr::core {

void IntegerValueEvent::doSetValue(int32_t value) {
    IntegerValueEventBase::doSetValue(value);
    // The base class must store first, since getValue() supplies the argument.
    sendMessage(IntegerValueEventNode::SET_VALUE, engine::Arguments::createWithInt(getValue()));
}

EngineObjectNode* IntegerValueEvent::doCreateNode() {
    return new IntegerValueEventNode(this);
}

} // namespace mvr::core
