/*
 * Creates the node of the clock slave and passes the source, offset and smoothness on to it as
 * messages, each after the base class has taken the new value.
 */
#include "src/main/model-cpp/transport/MidiClockSlaveComponent.h"

#include "src/main/model-cpp/routing/DirectMidiNoteSource.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/transport/MidiClockSlaveComponentNode.h"

namespace mvr::core {

EngineObjectNode* MidiClockSlaveComponent::doCreateNode() {
    return new MidiClockSlaveComponentNode(this);
}

void MidiClockSlaveComponent::doSetSelectedEngineSource(DirectMidiNoteSource* selectedEngineSource) {
    MidiClockSlaveComponentBase::doSetSelectedEngineSource(selectedEngineSource);
    // The source's node belongs to the source; it is made here when the source has none yet.
    EngineObjectNode* sourceNode = nullptr;
    // With no source selected the message still goes out, carrying null, so that the node lets go
    // of the previous source's node.
    if (getSelectedEngineSource() != nullptr)
        sourceNode = getSelectedEngineSource()->createEngineObjectNode();
    sendMessage(SET_SELECTED_ENGINE_SOURCE, engine::Arguments::createWithPointer(sourceNode));
}

void MidiClockSlaveComponent::doSetOffsetInMilliseconds(double offsetInMilliseconds) {
    MidiClockSlaveComponentBase::doSetOffsetInMilliseconds(offsetInMilliseconds);
    // The value is read back through the getter after the base call, so the node gets what the
    // model holds rather than the raw argument.
    sendMessage(SET_OFFSET_IN_MILLISECONDS, engine::Arguments::createWithDouble(getOffsetInMilliseconds()));
}

void MidiClockSlaveComponent::doSetSmoothness(double smoothness) {
    MidiClockSlaveComponentBase::doSetSmoothness(smoothness);
    sendMessage(SET_SMOOTHNESS, engine::Arguments::createWithDouble(getSmoothness()));
}

} // namespace mvr::core
