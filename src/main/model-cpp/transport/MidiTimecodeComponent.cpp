#include "src/main/model-cpp/transport/MidiTimecodeComponent.h"

#include "model-gen/mavro_core/MidiTimecodeRate.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/transport/MidiTimecodeComponentNode.h"

namespace mvr::core {

EngineObjectNode* MidiTimecodeComponent::doCreateNode() {
    return new MidiTimecodeComponentNode(this);
}

void MidiTimecodeComponent::doSetMidiTimecodeRate(MidiTimecodeRate* midiTimecodeRate) {
    MidiTimecodeComponentBase::doSetMidiTimecodeRate(midiTimecodeRate);
    int const number = getRateNumber();
    engine::Arguments* arguments = engine::Arguments::createWithDouble(getFpsD(number));
    arguments->addInt(getFpsI(number))->addInt(number);
    sendMessage(SET_MIDI_TIMECODE_RATE, arguments);
}

int MidiTimecodeComponent::getRateNumber() const {
    return getMidiTimecodeRate() != nullptr ? getMidiTimecodeRate()->get() : MidiTimecodeRate::FPS24->get();
}

int MidiTimecodeComponent::getFpsI(int rateNumber) {
    switch (rateNumber) {
    case 1:
        return 25;
    case 2:
        return 29;
    case 3:
        return 30;
    default:
        return 24;
    }
}

double MidiTimecodeComponent::getFpsD(int rateNumber) {
    switch (rateNumber) {
    case 1:
        return 25.0;
    case 2:
        return 29.97;
    case 3:
        return 30.0;
    default:
        return 24.0;
    }
}

int MidiTimecodeComponent::getFpsI() const {
    return getFpsI(getRateNumber());
}

double MidiTimecodeComponent::getFpsD() const {
    return getFpsD(getRateNumber());
}

} // namespace mvr::core
