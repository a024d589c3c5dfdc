/*
 * Makes ExponentialProcessor, one of the shared arithmetic processors, the type that is created
 * for this atom.
 */
#include "src/main/model-cpp/atoms/math/ExponentialAtom.h"

#include "src/main/model-cpp/atoms/math/ArithmeticAtomProcessors.h"

namespace mvr::common_atoms {

ExponentialAtom::~ExponentialAtom() = default;

engine::ProcessorCreator ExponentialAtom::getProcessorCreator() const {
    return engine::processorCreator<ExponentialProcessor>();
}

} // namespace mvr::common_atoms
