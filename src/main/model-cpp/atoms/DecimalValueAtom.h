// The continuous parameter's model half: a double in the model, a one-channel float signal in its node.
// Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/DecimalValueAtomBase.h"

namespace mvr::core {

class DecimalValueAtom : public DecimalValueAtomBase {
public:
    DecimalValueAtom() = default;
    ~DecimalValueAtom() override = default;

    // Stored when the two compare as ordered and unequal; message 2 either way.
    void doSetValue(double value) override;
    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
