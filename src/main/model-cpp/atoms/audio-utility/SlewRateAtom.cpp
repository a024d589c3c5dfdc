/*
 * Returns the creator for SlewRateProcessor, which holds the last output value of each channel
 * between chunks.
 */
#include "src/main/model-cpp/atoms/audio-utility/SlewRateAtom.h"

#include "src/main/model-cpp/atoms/audio-utility/SmallAudioAtomProcessors.h"

namespace mvr::common_atoms {

SlewRateAtom::~SlewRateAtom() = default;

engine::ProcessorCreator SlewRateAtom::getProcessorCreator() const {
    return engine::processorCreator<SlewRateProcessor>();
}

} // namespace mvr::common_atoms
