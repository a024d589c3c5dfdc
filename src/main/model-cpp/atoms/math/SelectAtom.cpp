/*
 * Connects the select atom to the engine by returning a creator for SelectAtomProcessor, declared
 * with the logic processors.
 */
#include "src/main/model-cpp/atoms/math/SelectAtom.h"

#include "src/main/model-cpp/atoms/math/LogicAtomProcessors.h"

namespace mvr::common_atoms {

SelectAtom::~SelectAtom() = default;

engine::ProcessorCreator SelectAtom::getProcessorCreator() const {
    return engine::processorCreator<SelectAtomProcessor>();
}

} // namespace mvr::common_atoms
