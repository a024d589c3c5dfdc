/*
 * Ties the note light to its audio side by creating the node that tracks keys.
 */
#include "src/main/model-cpp/analysis/NoteLedAtom.h"

#include "src/main/model-cpp/analysis/NoteLedAtomNode.h"

namespace mvr::core {

NoteLedAtom::~NoteLedAtom() = default;

EngineObjectNode* NoteLedAtom::doCreateNode() {
    return new NoteLedAtomNode(this);
}

} // namespace mvr::core
