/*
 * Connects the min atom to the engine by returning a creator for MinProcessor, declared with the
 * arithmetic processors.
 */
#include "src/main/model-cpp/atoms/math/MinAtom.h"

#include "src/main/model-cpp/atoms/math/ArithmeticAtomProcessors.h"

namespace mvr::common_atoms {

MinAtom::~MinAtom() = default;

engine::ProcessorCreator MinAtom::getProcessorCreator() const {
    return engine::processorCreator<MinProcessor>();
}

} // namespace mvr::common_atoms
