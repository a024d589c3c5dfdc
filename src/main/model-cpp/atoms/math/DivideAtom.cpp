/*
 * Hands out the creator for DivideAtomProcessor; the division happens there and nothing is
 * computed in the atom.
 */
#include "src/main/model-cpp/atoms/math/DivideAtom.h"

#include "src/main/model-cpp/atoms/math/ArithmeticAtomProcessors.h"

namespace mvr::common_atoms {

DivideAtom::~DivideAtom() = default;

engine::ProcessorCreator DivideAtom::getProcessorCreator() const {
    return engine::processorCreator<DivideAtomProcessor>();
}

} // namespace mvr::common_atoms
