/*
 * Pairs the settable atom with its own node class, which is handed the atom it belongs to.
 */
#include "src/main/model-cpp/atoms/values/SettableDecimalValueAtom.h"

#include "src/main/model-cpp/atoms/values/DecimalValueAtomNode.h"

namespace mvr::core {

EngineObjectNode* SettableDecimalValueAtom::doCreateNode() {
    return new SettableDecimalValueAtomNode(this);
}

} // namespace mvr::core
