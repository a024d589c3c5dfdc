// A light for held notes; "hold_milliseconds" is only stored. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/NoteLedAtomBase.h"

namespace mvr::core {

class NoteLedAtom : public NoteLedAtomBase {
public:
    NoteLedAtom() = default;
    ~NoteLedAtom() override;

    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
