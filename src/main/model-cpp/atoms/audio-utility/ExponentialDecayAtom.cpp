/*
 * Leaves the audio work to ExponentialDecayAtomProcessor, built through the creator returned here;
 * level, peak and decay state belong to the processor.
 */
#include "src/main/model-cpp/atoms/audio-utility/ExponentialDecayAtom.h"

#include "src/main/model-cpp/atoms/audio-utility/EnvelopeAtomProcessors.h"

namespace mvr::common_atoms {

ExponentialDecayAtom::~ExponentialDecayAtom() = default;

engine::ProcessorCreator ExponentialDecayAtom::getProcessorCreator() const {
    return engine::processorCreator<ExponentialDecayAtomProcessor>();
}

} // namespace mvr::common_atoms
