/*
 * Passes each set of the switch to its node as SET_VALUE, with the value first and then whether a
 * preset is being assigned.
 */
#include "src/main/model-cpp/atoms/BooleanValueAtom.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/atoms/BooleanValueAtomNode.h"

namespace mvr::core {

void BooleanValueAtom::doSetValue(bool value) {
    BooleanValueAtomBase::doSetValue(value);
    sendMessage(SET_VALUE, engine::Arguments::createWithBool(value)->addBool(isAssigningPreset()));
}

EngineObjectNode* BooleanValueAtom::doCreateNode() {
    return new BooleanValueAtomNode(this);
}

} // namespace mvr::core
