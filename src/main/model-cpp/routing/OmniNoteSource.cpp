/*
 * Makes the omni input's node and has it build the node of the note LED before handing it over.
 */
#include "src/main/model-cpp/routing/OmniNoteSource.h"

#include "src/main/model-cpp/analysis/NoteLedAtom.h"
#include "src/main/model-cpp/routing/LiveNoteSourceNodes.h"

namespace mvr::core {

EngineObjectNode* OmniNoteSource::doCreateNode() {
    auto* node = new OmniNoteSourceNode(this);
    node->buildNoteLedNode(getNoteLed());
    return node;
}

} // namespace mvr::core
