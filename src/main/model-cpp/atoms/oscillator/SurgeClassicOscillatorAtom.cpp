/*
 * Supplies the engine with the creator of the classic oscillator's processor; no setting is
 * forwarded from here, and no signal is computed.
 */
#include "src/main/model-cpp/atoms/oscillator/SurgeClassicOscillatorAtom.h"

#include "src/main/model-cpp/atoms/oscillator/ClassicOscillator.h"

namespace mvr::common_atoms {

SurgeClassicOscillatorAtom::~SurgeClassicOscillatorAtom() = default;

engine::ProcessorCreator SurgeClassicOscillatorAtom::getProcessorCreator() const {
    return engine::processorCreator<SurgeClassicOscillatorAtomProcessor>();
}

} // namespace mvr::common_atoms
