/*
 * Ties the inverse FFT atom to IfftAtomProcessor by returning a creator for that class.
 */
#include "src/main/model-cpp/atoms/IfftAtom.h"

#include "src/main/model-cpp/atoms/FftAtomProcessors.h"

namespace mvr::common_atoms {

IfftAtom::~IfftAtom() = default;

engine::ProcessorCreator IfftAtom::getProcessorCreator() const {
    return engine::processorCreator<IfftAtomProcessor>();
}

} // namespace mvr::common_atoms
