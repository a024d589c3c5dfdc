/*
 * Ties the note observer to its audio side by creating the node that publishes sounding keys.
 */
#include "src/main/model-cpp/analysis/NoteObserverAtom.h"

#include "src/main/model-cpp/analysis/NoteObserverAtomNode.h"

namespace mvr::core {

NoteObserverAtom::~NoteObserverAtom() = default;

EngineObjectNode* NoteObserverAtom::doCreateNode() {
    return new NoteObserverAtomNode(this);
}

} // namespace mvr::core
