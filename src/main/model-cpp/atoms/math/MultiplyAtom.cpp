/*
 * Connects the multiply atom to the engine by returning a creator for MultiplyProcessor, declared
 * with the arithmetic processors.
 */
#include "src/main/model-cpp/atoms/math/MultiplyAtom.h"

#include "src/main/model-cpp/atoms/math/ArithmeticAtomProcessors.h"

namespace mvr::common_atoms {

MultiplyAtom::~MultiplyAtom() = default;

engine::ProcessorCreator MultiplyAtom::getProcessorCreator() const {
    return engine::processorCreator<MultiplyProcessor>();
}

} // namespace mvr::common_atoms
