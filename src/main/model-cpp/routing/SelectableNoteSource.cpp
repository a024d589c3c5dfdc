/*
 * Creates the note node from the model's channel and delay, then keeps it up to date by messages
 * sent after each value has been stored.
 */
#include "src/main/model-cpp/routing/SelectableNoteSource.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/routing/NoteRoutingNodes.h"

namespace mvr::core {

// The mask keeps the starting channel within 0 to 15 whatever is stored: 17 becomes 1. Later
// changes are range-checked in doSetMidiChannel instead.
EngineObjectNode* SelectableNoteSource::doCreateNode() {
    return new SelectableNoteSourceNode(this, static_cast<int8_t>(getMidiChannel() & 15),
                                        getAbsoluteDelayForRecordingCompensation());
}

void SelectableNoteSource::doSetMidiChannel(int32_t channel) {
    if (channel < 0 || channel > 15)
        return;
    SelectableNoteSourceBase::doSetMidiChannel(channel);
    sendMessage(SelectableNoteSourceNode::SET_MIDI_CHANNEL, engine::Arguments::createWithInt(channel));
}

void SelectableNoteSource::doSetAbsoluteDelayForRecordingCompensation(int32_t delay) {
    SelectableNoteSourceBase::doSetAbsoluteDelayForRecordingCompensation(delay);
    sendMessage(SelectableNoteSourceNode::SET_RECORDING_DELAY, engine::Arguments::createWithInt(delay));
}

} // namespace mvr::core
