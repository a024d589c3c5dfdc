/*
 * Gives out a creator for AddProcessor, which picks its adding path from the output's channel
 * count.
 */
#include "src/main/model-cpp/atoms/math/AddAtom.h"

#include "src/main/model-cpp/atoms/math/ArithmeticAtomProcessors.h"

namespace mvr::common_atoms {

AddAtom::~AddAtom() = default;

engine::ProcessorCreator AddAtom::getProcessorCreator() const {
    return engine::processorCreator<AddProcessor>();
}

} // namespace mvr::common_atoms
