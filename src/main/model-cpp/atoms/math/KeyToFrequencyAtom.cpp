/*
 * Chooses KeyToFrequencyProcessor for this atom; the key arithmetic is in that processor, next to
 * the int-to-audio one.
 */
#include "src/main/model-cpp/atoms/math/KeyToFrequencyAtom.h"

#include "src/main/model-cpp/atoms/math/ConversionAtomProcessors.h"

namespace mvr::common_atoms {

KeyToFrequencyAtom::~KeyToFrequencyAtom() = default;

engine::ProcessorCreator KeyToFrequencyAtom::getProcessorCreator() const {
    return engine::processorCreator<KeyToFrequencyProcessor>();
}

} // namespace mvr::common_atoms
