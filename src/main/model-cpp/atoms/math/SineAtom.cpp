/*
 * Connects the sine atom to the engine by returning a creator for SineProcessor, declared with the
 * arithmetic processors.
 */
#include "src/main/model-cpp/atoms/math/SineAtom.h"

#include "src/main/model-cpp/atoms/math/ArithmeticAtomProcessors.h"

namespace mvr::common_atoms {

SineAtom::~SineAtom() = default;

engine::ProcessorCreator SineAtom::getProcessorCreator() const {
    return engine::processorCreator<SineProcessor>();
}

} // namespace mvr::common_atoms
