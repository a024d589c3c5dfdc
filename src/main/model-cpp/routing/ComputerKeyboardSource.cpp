/*
 * Creates the keyboard's engine node and has it build its LED node before the node is handed out.
 */
#include "src/main/model-cpp/routing/ComputerKeyboardSource.h"

#include "src/main/model-cpp/analysis/NoteLedAtom.h"
#include "src/main/model-cpp/routing/LiveNoteSourceNodes.h"

namespace mvr::core {

EngineObjectNode* ComputerKeyboardSource::doCreateNode() {
    auto* node = new ComputerKeyboardSourceNode(this);
    node->buildNoteLedNode(getNoteLed());
    return node;
}

} // namespace mvr::core
