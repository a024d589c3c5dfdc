/*
 * Stores each setting through the generated base class, then sends the node what the getter now
 * returns instead of the argument. The store must come first: sent earlier, the message would
 * carry the previous value.
 */
#include "src/main/model-cpp/transport/MidiClockMasterComponent.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/transport/MidiClockMasterComponentNode.h"

namespace mvr::core {

EngineObjectNode* MidiClockMasterComponent::doCreateNode() {
    return new MidiClockMasterComponentNode(this);
}

void MidiClockMasterComponent::doSetOffsetInMilliseconds(double offsetInMilliseconds) {
    MidiClockMasterComponentBase::doSetOffsetInMilliseconds(offsetInMilliseconds);
    // Reading the value back keeps node and model equal even if the base setter stores something
    // other than it was given.
    sendMessage(SET_OFFSET_IN_MILLISECONDS, engine::Arguments::createWithDouble(getOffsetInMilliseconds()));
}

void MidiClockMasterComponent::doSetEnableSongPositionPointer(bool enableSongPositionPointer) {
    MidiClockMasterComponentBase::doSetEnableSongPositionPointer(enableSongPositionPointer);
    sendMessage(SET_ENABLE_SONG_POSITION_POINTER, engine::Arguments::createWithBool(getEnableSongPositionPointer()));
}

void MidiClockMasterComponent::doSetEnableStartStop(bool enableStartStop) {
    MidiClockMasterComponentBase::doSetEnableStartStop(enableStartStop);
    sendMessage(SET_ENABLE_START_STOP, engine::Arguments::createWithBool(getEnableStartStop()));
}

} // namespace mvr::core
