/*
 * Passes the engine a creator for LimitRangeProcessor, which applies the bounds; the atom itself
 * touches no signal.
 */
#include "src/main/model-cpp/atoms/math/LimitRangeAtom.h"

#include "src/main/model-cpp/atoms/math/ArithmeticAtomProcessors.h"

namespace mvr::common_atoms {

LimitRangeAtom::~LimitRangeAtom() = default;

engine::ProcessorCreator LimitRangeAtom::getProcessorCreator() const {
    return engine::processorCreator<LimitRangeProcessor>();
}

} // namespace mvr::common_atoms
