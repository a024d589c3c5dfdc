// The constant atoms with a double constant (value, add, multiply). Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/ConstantAtomBase.h"

namespace mvr::common_atoms {

class ConstantAtom : public ConstantAtomBase {
public:
    // Node message 0 carries the constant.
    static constexpr unsigned int CONSTANT_VALUE_MESSAGE = 0;

    ConstantAtom() = default;
    ~ConstantAtom() override;

    // Stores a different value and then sends it to every voice, also when it was equal, so that a
    // processor writes it again; a NaN is neither stored nor sent.
    void doSetConstantValue(double constantValue) override;
};

} // namespace mvr::common_atoms
