/*
 * Hands an integer constant to its processors: read from the atom when one is made, sent as a
 * message after that.
 */
#include "src/main/model-cpp/atoms/constants/ConstantIntegerValueAtom.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/atoms/constants/ConstantValueProcessors.h"

namespace mvr::common_atoms {

ConstantIntegerValueAtom::~ConstantIntegerValueAtom() = default;

engine::ProcessorCreator ConstantIntegerValueAtom::getProcessorCreator() const {
    return engine::processorCreator<ConstantIntegerValueAtomProcessor>();
}

void ConstantIntegerValueAtom::doSetConstantValue(int32_t constantValue) {
    // Stored before sending, so a processor made afterwards starts from the value sent.
    ConstantIntegerValueAtomBase::doSetConstantValue(constantValue);
    sendMessage(CONSTANT_VALUE_MESSAGE, engine::Arguments::createWithInt(constantValue));
}

} // namespace mvr::common_atoms
