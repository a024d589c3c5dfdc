// A light for recent trigger events; its node holds the light for a fixed tenth of a second, so
// "hold_milliseconds" is only stored. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/TriggerLedAtomBase.h"

namespace mvr::core {

class TriggerLedAtom : public TriggerLedAtomBase {
public:
    TriggerLedAtom() = default;
    ~TriggerLedAtom() override;

    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
