/*
 * Connects the subtract atom to the engine by returning a creator for SubtractProcessor, declared
 * with the arithmetic processors.
 */
#include "src/main/model-cpp/atoms/math/SubtractAtom.h"

#include "src/main/model-cpp/atoms/math/ArithmeticAtomProcessors.h"

namespace mvr::common_atoms {

SubtractAtom::~SubtractAtom() = default;

engine::ProcessorCreator SubtractAtom::getProcessorCreator() const {
    return engine::processorCreator<SubtractProcessor>();
}

} // namespace mvr::common_atoms
