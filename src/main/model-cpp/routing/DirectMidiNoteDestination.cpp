/*
 * Creates the node from the MIDI device's name and index, then gives it the current sources'
 * nodes.
 */
#include "src/main/model-cpp/routing/DirectMidiNoteDestination.h"

#include "src/main/model-cpp/routing/NoteRoutingNodes.h"

namespace mvr::core {

EngineObjectNode* DirectMidiNoteDestination::doCreateNode() {
    auto* node = new DirectMidiNoteDestinationNode(this, getMidiDeviceName(), getMidiDeviceIndex());
    addInitialSourcesTo(node);
    return node;
}

} // namespace mvr::core
