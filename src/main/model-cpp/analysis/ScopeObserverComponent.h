// A scope observer: a plain component whose node publishes the minimum and maximum of its input over
// short windows into a ring. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/ScopeObserverComponentBase.h"

namespace mvr::core {

class ScopeObserverComponent : public ScopeObserverComponentBase {
public:
    ScopeObserverComponent() = default;
    ~ScopeObserverComponent() override;

    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
