/*
 * Passes the model's frozen flag on to the audio node: the base setter runs first, then the value
 * travels as a message whose single bool OscilloscopeNode::onMessage reads back.
 */
#include "src/main/model-cpp/analysis/OscilloscopeAtom.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/analysis/OscilloscopeNode.h"

namespace mvr::core {

OscilloscopeAtom::~OscilloscopeAtom() = default;

void OscilloscopeAtom::doSetIsFrozen(bool isFrozen) {
    OscilloscopeAtomBase::doSetIsFrozen(isFrozen);
    sendMessage(OscilloscopeNode::SET_FROZEN, engine::Arguments::createWithBool(isFrozen));
}

EngineObjectNode* OscilloscopeAtom::doCreateNode() {
    return new OscilloscopeNode(this);
}

} // namespace mvr::core
