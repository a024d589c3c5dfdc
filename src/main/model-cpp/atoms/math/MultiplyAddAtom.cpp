/*
 * Connects the multiply-add atom to the engine by returning a creator for MultiplyAddProcessor,
 * declared with the arithmetic processors.
 */
#include "src/main/model-cpp/atoms/math/MultiplyAddAtom.h"

#include "src/main/model-cpp/atoms/math/ArithmeticAtomProcessors.h"

namespace mvr::common_atoms {

MultiplyAddAtom::~MultiplyAddAtom() = default;

engine::ProcessorCreator MultiplyAddAtom::getProcessorCreator() const {
    return engine::processorCreator<MultiplyAddProcessor>();
}

} // namespace mvr::common_atoms
