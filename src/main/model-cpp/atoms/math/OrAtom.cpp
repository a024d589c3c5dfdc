/*
 * Connects the or atom to the engine by returning a creator for OrAtomProcessor, declared with the
 * logic processors.
 */
#include "src/main/model-cpp/atoms/math/OrAtom.h"

#include "src/main/model-cpp/atoms/math/LogicAtomProcessors.h"

namespace mvr::common_atoms {

OrAtom::~OrAtom() = default;

engine::ProcessorCreator OrAtom::getProcessorCreator() const {
    return engine::processorCreator<OrAtomProcessor>();
}

} // namespace mvr::common_atoms
