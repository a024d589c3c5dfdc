/*
 * Connects the max atom to the engine by returning a creator for MaxProcessor, declared with the
 * arithmetic processors.
 */
#include "src/main/model-cpp/atoms/math/MaxAtom.h"

#include "src/main/model-cpp/atoms/math/ArithmeticAtomProcessors.h"

namespace mvr::common_atoms {

MaxAtom::~MaxAtom() = default;

engine::ProcessorCreator MaxAtom::getProcessorCreator() const {
    return engine::processorCreator<MaxProcessor>();
}

} // namespace mvr::common_atoms
