/*
 * Ties the atom to ConstantAddProcessor, which reads its starting constant from the atom when it
 * is made.
 */
#include "src/main/model-cpp/atoms/constants/ConstantAddAtom.h"

#include "src/main/model-cpp/atoms/constants/ConstantValueProcessors.h"

namespace mvr::common_atoms {

ConstantAddAtom::~ConstantAddAtom() = default;

engine::ProcessorCreator ConstantAddAtom::getProcessorCreator() const {
    return engine::processorCreator<ConstantAddProcessor>();
}

} // namespace mvr::common_atoms
