/*
 * Ties an integer observer to its audio side by creating the node that reads its input.
 */
#include "src/main/model-cpp/analysis/IntObserverAtom.h"

#include "src/main/model-cpp/analysis/IntObserverAtomNode.h"

namespace mvr::core {

IntObserverAtom::~IntObserverAtom() = default;

EngineObjectNode* IntObserverAtom::doCreateNode() {
    return new IntObserverAtomNode(this);
}

} // namespace mvr::core
