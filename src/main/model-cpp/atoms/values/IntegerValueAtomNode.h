// The engine side of a whole-number parameter: the value itself, within the range of its value type.
// Built on the object-manager thread; audio thread afterwards.
#pragma once

#include "src/main/model-cpp/atoms/values/AbstractIntegerValueAtomNode.h"

namespace mvr::core {

class IntegerValueAtom;

class alignas(64) IntegerValueAtomNode : public AbstractIntegerValueAtomNode {
public:
    // Min and max from the atom's value type (0 and 0 without one), the atom's value as the first value.
    explicit IntegerValueAtomNode(IntegerValueAtom const* atom);
};

} // namespace mvr::core
