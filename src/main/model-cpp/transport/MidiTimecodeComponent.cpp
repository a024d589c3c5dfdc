/*
 * Maps the selected timecode rate to its frames per second and sends both to the node when the
 * rate is set.
 */
#include "src/main/model-cpp/transport/MidiTimecodeComponent.h"

#include "model-gen/mavro_core/MidiTimecodeRate.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/transport/MidiTimecodeComponentNode.h"

namespace mvr::core {

namespace {

// Holds a rate both as its exact speed and as a whole number for counting frames; 29.97 goes with
// 29, cut off rather than rounded.
struct TimecodeFrameRate {
    double perSecond;
    int whole;
};

// By the rate's number; any other number is 24 frames.
TimecodeFrameRate timecodeFrameRate(int rateNumber) {
    static constexpr TimecodeFrameRate rates[] = {{24.0, 24}, {25.0, 25}, {29.97, 29}, {30.0, 30}};
    return rateNumber >= 0 && rateNumber < 4 ? rates[rateNumber] : rates[0];
}

} // namespace

EngineObjectNode* MidiTimecodeComponent::doCreateNode() {
    return new MidiTimecodeComponentNode(this);
}

void MidiTimecodeComponent::doSetMidiTimecodeRate(MidiTimecodeRate* midiTimecodeRate) {
    MidiTimecodeComponentBase::doSetMidiTimecodeRate(midiTimecodeRate);
    int const number = getRateNumber();
    engine::Arguments* arguments = engine::Arguments::createWithDouble(getFpsD(number));
    // The order is a contract with the node, which reads the exact speed at 0, the whole one at 1
    // and the rate's number at 2, and does not apply a message with fewer than three arguments.
    arguments->addInt(getFpsI(number))->addInt(number);
    sendMessage(SET_MIDI_TIMECODE_RATE, arguments);
}

int MidiTimecodeComponent::getRateNumber() const {
    return getMidiTimecodeRate() != nullptr ? getMidiTimecodeRate()->get() : MidiTimecodeRate::FPS24->get();
}

int MidiTimecodeComponent::getFpsI(int rateNumber) {
    return timecodeFrameRate(rateNumber).whole;
}

double MidiTimecodeComponent::getFpsD(int rateNumber) {
    return timecodeFrameRate(rateNumber).perSecond;
}

int MidiTimecodeComponent::getFpsI() const {
    return getFpsI(getRateNumber());
}

double MidiTimecodeComponent::getFpsD() const {
    return getFpsD(getRateNumber());
}

} // namespace mvr::core
