/*
 * Gives the engine a creator for FrequencyShifterAtomProcessor, which owns the carriers and
 * filters of the shifter.
 */
#include "src/main/model-cpp/filter/FrequencyShifterAtom.h"

#include "src/main/model-cpp/filter/FrequencyShifterAtomProcessor.h"

namespace mvr::common_atoms {

FrequencyShifterAtom::~FrequencyShifterAtom() = default;

engine::ProcessorCreator FrequencyShifterAtom::getProcessorCreator() const {
    return engine::processorCreator<FrequencyShifterAtomProcessor>();
}

} // namespace mvr::common_atoms
