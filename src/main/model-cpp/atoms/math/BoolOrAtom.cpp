/*
 * Returns a creator for the engine's BoolOrProcessor, which does the work on this atom's behalf.
 */
#include "src/main/model-cpp/atoms/math/BoolOrAtom.h"

#include "src/main/cpp/processor/BoolExpressionProcessor.h"

namespace mvr::common_atoms {

BoolOrAtom::~BoolOrAtom() = default;

engine::ProcessorCreator BoolOrAtom::getProcessorCreator() const {
    return engine::processorCreator<engine::BoolOrProcessor>();
}

} // namespace mvr::common_atoms
