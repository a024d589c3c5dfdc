/*
 * Connects the not atom to the engine by returning a creator for NotAtomProcessor, declared with
 * the logic processors.
 */
#include "src/main/model-cpp/atoms/math/NotAtom.h"

#include "src/main/model-cpp/atoms/math/LogicAtomProcessors.h"

namespace mvr::common_atoms {

NotAtom::~NotAtom() = default;

engine::ProcessorCreator NotAtom::getProcessorCreator() const {
    return engine::processorCreator<NotAtomProcessor>();
}

} // namespace mvr::common_atoms
