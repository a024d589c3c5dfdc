/*
 * Keeps the stored double constant and the running processors in step.
 */
#include "src/main/model-cpp/atoms/constants/ConstantAtom.h"

#include "src/main/cpp/core/Arguments.h"

#include <cmath>

namespace mvr::common_atoms {

ConstantAtom::~ConstantAtom() = default;

void ConstantAtom::doSetConstantValue(double constantValue) {
    // Returning before both steps leaves the last good value in force.
    if (std::isnan(constantValue))
        return;
    ConstantAtomBase::doSetConstantValue(constantValue);
    sendMessage(CONSTANT_VALUE_MESSAGE, engine::Arguments::createWithDouble(constantValue));
}

} // namespace mvr::common_atoms
