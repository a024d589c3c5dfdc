/*
 * Ties the atom to ConstantMultiplyProcessor, which starts from the atom's constant and takes
 * later changes through its onMessage.
 */
#include "src/main/model-cpp/atoms/constants/ConstantMultiplyAtom.h"

#include "src/main/model-cpp/atoms/constants/ConstantValueProcessors.h"

namespace mvr::common_atoms {

ConstantMultiplyAtom::~ConstantMultiplyAtom() = default;

engine::ProcessorCreator ConstantMultiplyAtom::getProcessorCreator() const {
    return engine::processorCreator<ConstantMultiplyProcessor>();
}

} // namespace mvr::common_atoms
