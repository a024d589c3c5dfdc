/*
 * Builds the note-merging node and gives it the sources present at that moment.
 */
#include "src/main/model-cpp/routing/TrackNoteDestination.h"

#include "src/main/model-cpp/routing/NoteRoutingNodes.h"

namespace mvr::core {

EngineObjectNode* TrackNoteDestination::doCreateNode() {
    auto* node = new TrackNoteDestinationNode(this);
    addInitialSourcesTo(node);
    return node;
}

} // namespace mvr::core
