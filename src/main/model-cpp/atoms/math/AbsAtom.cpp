/*
 * Gives out a creator for AbsProcessor, the processor that clears the sign of each sample.
 */
#include "src/main/model-cpp/atoms/math/AbsAtom.h"

#include "src/main/model-cpp/atoms/math/ArithmeticAtomProcessors.h"

namespace mvr::common_atoms {

AbsAtom::~AbsAtom() = default;

engine::ProcessorCreator AbsAtom::getProcessorCreator() const {
    return engine::processorCreator<AbsProcessor>();
}

} // namespace mvr::common_atoms
