/*
 * Makes the light's node with the virtual reset value, so a derived atom's override reaches it.
 */
#include "src/main/model-cpp/analysis/ValueLedAtom.h"

#include "src/main/model-cpp/analysis/ValueLedAtomNode.h"

namespace mvr::core {

ValueLedAtom::~ValueLedAtom() = default;

EngineObjectNode* ValueLedAtom::doCreateNode() {
    return new ValueLedAtomNode(this, getResetValue());
}

} // namespace mvr::core
