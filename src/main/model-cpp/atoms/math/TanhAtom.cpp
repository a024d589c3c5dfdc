/*
 * Connects the tanh atom to the engine by returning a creator for TanhProcessor, declared with the
 * arithmetic processors.
 */
#include "src/main/model-cpp/atoms/math/TanhAtom.h"

#include "src/main/model-cpp/atoms/math/ArithmeticAtomProcessors.h"

namespace mvr::common_atoms {

TanhAtom::~TanhAtom() = default;

engine::ProcessorCreator TanhAtom::getProcessorCreator() const {
    return engine::processorCreator<TanhProcessor>();
}

} // namespace mvr::common_atoms
