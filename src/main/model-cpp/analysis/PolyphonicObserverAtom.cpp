/*
 * Creates the node that does the observing, handing it this atom as the source of its settings.
 */
#include "src/main/model-cpp/analysis/PolyphonicObserverAtom.h"

#include "src/main/model-cpp/analysis/PolyphonicObserverAtomNode.h"

namespace mvr::core {

PolyphonicObserverAtom::~PolyphonicObserverAtom() = default;

EngineObjectNode* PolyphonicObserverAtom::doCreateNode() {
    return new PolyphonicObserverAtomNode(this);
}

} // namespace mvr::core
