// An integer constant as a discrete event stream; one processor per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/ConstantIntegerValueAtomBase.h"

namespace mvr::common_atoms {

class ConstantIntegerValueAtom : public ConstantIntegerValueAtomBase {
public:
    // Node message 0 carries the constant.
    static constexpr unsigned int CONSTANT_VALUE_MESSAGE = 0;

    ConstantIntegerValueAtom() = default;
    ~ConstantIntegerValueAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
    // Stores a different value and then sends it to every voice, also when it was equal, so that a
    // processor emits it again.
    void doSetConstantValue(int32_t constantValue) override;
};

} // namespace mvr::common_atoms
