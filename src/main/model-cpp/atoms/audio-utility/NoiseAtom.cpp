/*
 * Returns the creator for NoiseProcessor, which does the audio work; the atom adds no state of its
 * own.
 */
#include "src/main/model-cpp/atoms/audio-utility/NoiseAtom.h"

#include "src/main/model-cpp/atoms/audio-utility/AudioUtilityAtomProcessors.h"

namespace mvr::common_atoms {

NoiseAtom::~NoiseAtom() = default;

engine::ProcessorCreator NoiseAtom::getProcessorCreator() const {
    return engine::processorCreator<NoiseProcessor>();
}

} // namespace mvr::common_atoms
