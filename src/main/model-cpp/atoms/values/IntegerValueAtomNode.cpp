/*
 * Gives the node its range and first value from the atom.
 */
#include "src/main/model-cpp/atoms/values/IntegerValueAtomNode.h"

#include "model-gen/mavro_core/IntegerValueTypeBase.h"
#include "src/main/model-cpp/atoms/values/IntegerValueAtom.h"

namespace mvr::core {

IntegerValueAtomNode::IntegerValueAtomNode(IntegerValueAtom const* atom) : AbstractIntegerValueAtomNode(atom) {
    if (atom == nullptr)
        return;
    // With no value type, or one of another class, the cast gives null and the range stays
    // untouched.
    if (auto const* type = dynamic_cast<IntegerValueTypeBase const*>(atom->getValueType()))
        setRange(type->getMin(), type->getMax());
    initInitialValue(atom->getValue());
}

} // namespace mvr::core
