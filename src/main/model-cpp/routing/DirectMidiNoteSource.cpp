/*
 * Creates the node that reads the MIDI port, from the device name and index held now.
 */
#include "src/main/model-cpp/routing/DirectMidiNoteSource.h"

#include "src/main/model-cpp/routing/LiveNoteSourceNodes.h"

namespace mvr::core {

EngineObjectNode* DirectMidiNoteSource::doCreateNode() {
    return new DirectMidiNoteSourceNode(this, getMidiDeviceName(), getMidiDeviceIndex());
}

} // namespace mvr::core
