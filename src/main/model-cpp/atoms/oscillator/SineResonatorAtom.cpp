/*
 * Creates the resonator processors and tells them how to read their frequency input. The base
 * class keeps the flag and a message carries the same value on, so the two sides agree once it is
 * handled.
 */
#include "src/main/model-cpp/atoms/oscillator/SineResonatorAtom.h"

#include "src/main/model-cpp/atoms/oscillator/PhaseModulationProcessors.h"

#include "src/main/cpp/core/Arguments.h"

namespace mvr::common_atoms {

SineResonatorAtom::~SineResonatorAtom() = default;

engine::ProcessorCreator SineResonatorAtom::getProcessorCreator() const {
    return engine::processorCreator<SineResonatorAtomProcessor>();
}

void SineResonatorAtom::doSetIsFreqExponentialPitch(bool exponential) {
    SineResonatorAtomBase::doSetIsFreqExponentialPitch(exponential);
    sendMessage(MESSAGE_IS_FREQ_EXPONENTIAL_PITCH, engine::Arguments::createWithBool(exponential));
}

} // namespace mvr::common_atoms
