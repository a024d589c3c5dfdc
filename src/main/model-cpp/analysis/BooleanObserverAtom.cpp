/*
 * Ties the model object to its audio-side half by creating the node that does the observing.
 */
#include "src/main/model-cpp/analysis/BooleanObserverAtom.h"

#include "src/main/model-cpp/analysis/BooleanObserverAtomNode.h"

namespace mvr::core {

BooleanObserverAtom::~BooleanObserverAtom() = default;

EngineObjectNode* BooleanObserverAtom::doCreateNode() {
    return new BooleanObserverAtomNode(this);
}

} // namespace mvr::core
