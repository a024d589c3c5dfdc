#include "src/main/model-cpp/atoms/DecimalValueAtom.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/atoms/DecimalValueAtomNode.h"

#include <cmath>

namespace mvr::core {

void DecimalValueAtom::doSetValue(double value) {
    if (!std::isunordered(getValue(), value) && getValue() != value)
        DecimalValueAtomBase::doSetValue(value);
    sendMessage(SET_VALUE, engine::Arguments::createWithDouble(value)->addBool(isAssigningPreset()));
}

EngineObjectNode* DecimalValueAtom::doCreateNode() {
    return new DecimalValueAtomNode(this);
}

} // namespace mvr::core
