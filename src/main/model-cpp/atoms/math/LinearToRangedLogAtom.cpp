/*
 * Provides the creator for LinearToRangedLogAtomProcessor, which reads the decibel range from this
 * atom when it is constructed.
 */
#include "src/main/model-cpp/atoms/math/LinearToRangedLogAtom.h"

#include "src/main/model-cpp/atoms/math/LogicAtomProcessors.h"

namespace mvr::common_atoms {

LinearToRangedLogAtom::~LinearToRangedLogAtom() = default;

engine::ProcessorCreator LinearToRangedLogAtom::getProcessorCreator() const {
    return engine::processorCreator<LinearToRangedLogAtomProcessor>();
}

} // namespace mvr::common_atoms
