/*
 * Selects the engine's own BoolAndProcessor for this atom, so no boolean logic is implemented
 * here.
 */
#include "src/main/model-cpp/atoms/math/BoolAndAtom.h"

#include "src/main/cpp/processor/BoolExpressionProcessor.h"

namespace mvr::common_atoms {

BoolAndAtom::~BoolAndAtom() = default;

engine::ProcessorCreator BoolAndAtom::getProcessorCreator() const {
    return engine::processorCreator<engine::BoolAndProcessor>();
}

} // namespace mvr::common_atoms
