// A boolean observer: its node publishes the latest boolean arriving at its input. Object-manager thread
// only.
#pragma once

#include "model-gen/mavro_core/BooleanObserverAtomBase.h"

namespace mvr::core {

class BooleanObserverAtom : public BooleanObserverAtomBase {
public:
    BooleanObserverAtom() = default;
    ~BooleanObserverAtom() override;

    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
