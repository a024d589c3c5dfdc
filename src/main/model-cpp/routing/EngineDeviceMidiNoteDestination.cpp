/*
 * Creates the node for a device's MIDI input and hands it the current sources before returning it.
 */
#include "src/main/model-cpp/routing/EngineDeviceMidiNoteDestination.h"

#include "src/main/model-cpp/routing/NoteRoutingNodes.h"

namespace mvr::core {

EngineObjectNode* EngineDeviceMidiNoteDestination::doCreateNode() {
    auto* node = new EngineDeviceMidiNoteDestinationNode(this);
    addInitialSourcesTo(node);
    return node;
}

} // namespace mvr::core
