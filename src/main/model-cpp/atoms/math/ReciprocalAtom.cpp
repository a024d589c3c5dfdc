/*
 * Connects the reciprocal atom to the engine by returning a creator for ReciprocalProcessor,
 * declared with the arithmetic processors.
 */
#include "src/main/model-cpp/atoms/math/ReciprocalAtom.h"

#include "src/main/model-cpp/atoms/math/ArithmeticAtomProcessors.h"

namespace mvr::common_atoms {

ReciprocalAtom::~ReciprocalAtom() = default;

engine::ProcessorCreator ReciprocalAtom::getProcessorCreator() const {
    return engine::processorCreator<ReciprocalProcessor>();
}

} // namespace mvr::common_atoms
