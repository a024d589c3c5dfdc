/*
 * Gives out a creator for AndAtomProcessor, which comes from the logic processors, not the
 * arithmetic ones.
 */
#include "src/main/model-cpp/atoms/math/AndAtom.h"

#include "src/main/model-cpp/atoms/math/LogicAtomProcessors.h"

namespace mvr::common_atoms {

AndAtom::~AndAtom() = default;

engine::ProcessorCreator AndAtom::getProcessorCreator() const {
    return engine::processorCreator<AndAtomProcessor>();
}

} // namespace mvr::common_atoms
