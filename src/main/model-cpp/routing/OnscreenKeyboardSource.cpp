/*
 * Makes the on-screen keyboard's node and has it build the node of the note LED before handing it
 * over.
 */
#include "src/main/model-cpp/routing/OnscreenKeyboardSource.h"

#include "src/main/model-cpp/analysis/NoteLedAtom.h"
#include "src/main/model-cpp/routing/LiveNoteSourceNodes.h"

namespace mvr::core {

EngineObjectNode* OnscreenKeyboardSource::doCreateNode() {
    auto* node = new OnscreenKeyboardSourceNode(this);
    node->buildNoteLedNode(getNoteLed());
    return node;
}

} // namespace mvr::core
