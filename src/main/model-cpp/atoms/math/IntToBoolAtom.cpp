/*
 * Returns the creator for IntToBoolAtomProcessor, which rewrites the events; the atom holds no
 * conversion code of its own.
 */
#include "src/main/model-cpp/atoms/math/IntToBoolAtom.h"

#include "src/main/model-cpp/atoms/math/LogicAtomProcessors.h"

namespace mvr::common_atoms {

IntToBoolAtom::~IntToBoolAtom() = default;

engine::ProcessorCreator IntToBoolAtom::getProcessorCreator() const {
    return engine::processorCreator<IntToBoolAtomProcessor>();
}

} // namespace mvr::common_atoms
