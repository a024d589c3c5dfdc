// A decimal value atom whose node also takes values from an inport of float events (an upstream atom sets
// the parameter). Everything else is the decimal value atom's. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/SettableDecimalValueAtomBase.h"

namespace mvr::core {

class SettableDecimalValueAtom : public SettableDecimalValueAtomBase {
public:
    SettableDecimalValueAtom() = default;
    ~SettableDecimalValueAtom() override = default;

    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
