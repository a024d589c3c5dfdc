// A detected onset on an onset timeline; its intensity stays in the model. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/OnsetEventBase.h"

namespace mvr::core {

class OnsetEvent : public OnsetEventBase {
public:
    OnsetEvent() = default;
    ~OnsetEvent() override = default;

    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
