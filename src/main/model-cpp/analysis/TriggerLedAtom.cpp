/*
 * Makes the node that runs the light, passing itself as the node's atom.
 */
#include "src/main/model-cpp/analysis/TriggerLedAtom.h"

#include "src/main/model-cpp/analysis/TriggerLedAtomNode.h"

namespace mvr::core {

TriggerLedAtom::~TriggerLedAtom() = default;

EngineObjectNode* TriggerLedAtom::doCreateNode() {
    return new TriggerLedAtomNode(this);
}

} // namespace mvr::core
