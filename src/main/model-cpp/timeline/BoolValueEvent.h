// A switch automation point; its value reaches its node in message 4. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/BoolValueEventBase.h"

namespace mvr::core {

class BoolValueEvent : public BoolValueEventBase {
public:
    BoolValueEvent() = default;
    ~BoolValueEvent() override = default;

    void doSetValue(bool value) override;
    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
