// A light that shows the current value of its input; the node starts at the reset value. Object-manager
// thread only.
#pragma once

#include "model-gen/mavro_core/ValueLedAtomBase.h"

namespace mvr::core {

class ValueLedAtom : public ValueLedAtomBase {
public:
    ValueLedAtom() = default;
    ~ValueLedAtom() override;

    // The value the node starts with and returns to when it stops.
    virtual float getResetValue() const { return 0.0f; }
    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
