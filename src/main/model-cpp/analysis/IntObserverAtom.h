// An integer observer: its node publishes the latest integer arriving at its input. "value" and
// "value_count" are the application's and only stored. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/IntObserverAtomBase.h"

namespace mvr::core {

class IntObserverAtom : public IntObserverAtomBase {
public:
    IntObserverAtom() = default;
    ~IntObserverAtom() override;

    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
