/*
 * Connects the xor atom to the engine by returning a creator for XorAtomProcessor, declared with
 * the logic processors.
 */
#include "src/main/model-cpp/atoms/math/XorAtom.h"

#include "src/main/model-cpp/atoms/math/LogicAtomProcessors.h"

namespace mvr::common_atoms {

XorAtom::~XorAtom() = default;

engine::ProcessorCreator XorAtom::getProcessorCreator() const {
    return engine::processorCreator<XorAtomProcessor>();
}

} // namespace mvr::common_atoms
