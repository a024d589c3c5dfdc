// An integer automation point; its value reaches its node in message 4. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/IntegerValueEventBase.h"

#include <cstdint>

namespace mvr::core {

class IntegerValueEvent : public IntegerValueEventBase {
public:
    IntegerValueEvent() = default;
    ~IntegerValueEvent() override = default;

    void doSetValue(int32_t value) override;
    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
