#include "src/main/model-cpp/atoms/SettableDecimalValueAtom.h"

#include "src/main/model-cpp/atoms/DecimalValueAtomNode.h"

namespace mvr::core {

EngineObjectNode* SettableDecimalValueAtom::doCreateNode() {
    return new SettableDecimalValueAtomNode(this);
}

} // namespace mvr::core
