/*
 * Creates the sine processors and forwards the atom's one setting: the base class keeps the value,
 * then a message carries it to the processing side, which does not share the atom's field.
 */
#include "src/main/model-cpp/atoms/oscillator/SineOscillatorAtom.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/atoms/oscillator/OscillatorProcessors.h"

namespace mvr::common_atoms {

SineOscillatorAtom::~SineOscillatorAtom() = default;

engine::ProcessorCreator SineOscillatorAtom::getProcessorCreator() const {
    return engine::processorCreator<SineOscillatorProcessor>();
}

void SineOscillatorAtom::doSetHighQuality(bool highQuality) {
    SineOscillatorAtomBase::doSetHighQuality(highQuality);
    sendMessage(MESSAGE_HIGH_QUALITY, engine::Arguments::createWithBool(highQuality));
}

} // namespace mvr::common_atoms
