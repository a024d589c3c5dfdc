/*
 * Hands a boolean constant to its processors in two ways: a new processor reads it from the atom,
 * a running one receives it by message.
 */
#include "src/main/model-cpp/atoms/constants/ConstantBooleanValueAtom.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/atoms/constants/ConstantValueProcessors.h"

namespace mvr::common_atoms {

ConstantBooleanValueAtom::~ConstantBooleanValueAtom() = default;

engine::ProcessorCreator ConstantBooleanValueAtom::getProcessorCreator() const {
    return engine::processorCreator<ConstantBooleanValueAtomProcessor>();
}

void ConstantBooleanValueAtom::doSetConstantValue(bool constantValue) {
    ConstantBooleanValueAtomBase::doSetConstantValue(constantValue);
    // Sent even for an equal value, which makes the processor emit again.
    sendMessage(CONSTANT_VALUE_MESSAGE, engine::Arguments::createWithBool(constantValue));
}

} // namespace mvr::common_atoms
