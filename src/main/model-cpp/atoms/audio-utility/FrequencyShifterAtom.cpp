/*
 * The atom's signal work is left to FrequencyShifterAtomProcessor, which the engine can build
 * through the creator returned here.
 */
#include "src/main/model-cpp/atoms/audio-utility/FrequencyShifterAtom.h"

#include "src/main/model-cpp/atoms/audio-utility/AudioUtilityAtomProcessors.h"

namespace mvr::common_atoms {

FrequencyShifterAtom::~FrequencyShifterAtom() = default;

engine::ProcessorCreator FrequencyShifterAtom::getProcessorCreator() const {
    return engine::processorCreator<FrequencyShifterAtomProcessor>();
}

} // namespace mvr::common_atoms
