/*
 * Passes edits of a MIDI parameter on to its node: each setter stores through the base, then sends
 * one int32, so an existing node follows without being rebuilt. A new node reads the same three
 * settings from the atom in its constructor.
 */
#include "src/main/model-cpp/atoms/values/MidiParameterAtom.h"

#include "model-gen/mavro_core/MidiParameterType.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/ProcessorCreator.h"
#include "src/main/model-cpp/atoms/values/MidiParameterAtomNode.h"
#include "src/main/model-cpp/atoms/values/MidiParameterAtomProcessor.h"

namespace mvr::core {

void MidiParameterAtom::doSetMidiChannel(int32_t midiChannel) {
    MidiParameterAtomBase::doSetMidiChannel(midiChannel);
    sendMessage(SET_MIDI_CHANNEL, engine::Arguments::createWithInt(midiChannel));
}

void MidiParameterAtom::doSetMidiValueType(MidiParameterType* midiValueType) {
    MidiParameterAtomBase::doSetMidiValueType(midiValueType);
    // The type crosses as a number, not as a pointer to a model object. For -1 the node finds no
    // matching type and sends no MIDI.
    sendMessage(SET_MIDI_VALUE_TYPE,
                engine::Arguments::createWithInt(midiValueType != nullptr ? int32_t(midiValueType->getId()) : -1));
}

void MidiParameterAtom::doSetTypeParameter(int32_t typeParameter) {
    MidiParameterAtomBase::doSetTypeParameter(typeParameter);
    sendMessage(SET_TYPE_PARAMETER, engine::Arguments::createWithInt(typeParameter));
}

EngineObjectNode* MidiParameterAtom::doCreateNode() {
    return new MidiParameterAtomNode(this);
}

engine::ProcessorCreator MidiParameterAtom::getProcessorCreator() const {
    return engine::processorCreator<MidiParameterAtomProcessor>();
}

} // namespace mvr::core
