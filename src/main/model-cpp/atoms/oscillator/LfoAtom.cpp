/*
 * Supplies the LFO's processor and passes on changes of polarity and alignment delay. The base
 * stores a value before the message goes out, so running processors follow it and those created
 * later read it from the atom.
 */
#include "src/main/model-cpp/atoms/oscillator/LfoAtom.h"

#include "src/main/model-cpp/atoms/oscillator/OscillatorProcessors.h"

#include "src/main/cpp/core/Arguments.h"

namespace mvr::common_atoms {

LfoAtom::~LfoAtom() = default;

engine::ProcessorCreator LfoAtom::getProcessorCreator() const {
    return engine::processorCreator<LfoAtomProcessor>();
}

void LfoAtom::doSetBipolar(bool bipolar) {
    LfoAtomBase::doSetBipolar(bipolar);
    sendMessage(MESSAGE_BIPOLAR, engine::Arguments::createWithBool(bipolar));
}

void LfoAtom::doSetTransportTimeAlignmentDelay(int32_t delay) {
    LfoAtomBase::doSetTransportTimeAlignmentDelay(delay);
    sendMessage(MESSAGE_TRANSPORT_TIME_ALIGNMENT_DELAY, engine::Arguments::createWithInt(delay));
}

} // namespace mvr::common_atoms
