/*
 * Ties the atom to ConstantValueProcessor, which sleeps after writing the constant until a message
 * wakes it.
 */
#include "src/main/model-cpp/atoms/constants/ConstantValueAtom.h"

#include "src/main/model-cpp/atoms/constants/ConstantValueProcessors.h"

namespace mvr::common_atoms {

ConstantValueAtom::~ConstantValueAtom() = default;

engine::ProcessorCreator ConstantValueAtom::getProcessorCreator() const {
    return engine::processorCreator<ConstantValueProcessor>();
}

} // namespace mvr::common_atoms
