/*
 * Passes changes of an automation point's value and curvature on to its node. Both setters store
 * through the base class first and send what the getter then returns, each under its own message
 * number.
 */
#include "src/main/model-cpp/timeline/DecimalValueEvent.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/timeline/DecimalValueEventNode.h"

namespace mvr::core {

void DecimalValueEvent::doSetValue(double value) {
    DecimalValueEventBase::doSetValue(value);
    sendMessage(DecimalValueEventNode::SET_VALUE, engine::Arguments::createWithDouble(getValue()));
}

void DecimalValueEvent::doSetCurvature(double curvature) {
    DecimalValueEventBase::doSetCurvature(curvature);
    sendMessage(DecimalValueEventNode::SET_CURVATURE, engine::Arguments::createWithDouble(getCurvature()));
}

EngineObjectNode* DecimalValueEvent::doCreateNode() {
    return new DecimalValueEventNode(this);
}

} // namespace mvr::core
