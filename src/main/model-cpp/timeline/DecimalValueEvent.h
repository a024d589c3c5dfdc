// A decimal automation point: value (message 4) and curvature (message 6). Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/DecimalValueEventBase.h"

namespace mvr::core {

class DecimalValueEvent : public DecimalValueEventBase {
public:
    DecimalValueEvent() = default;
    ~DecimalValueEvent() override = default;

    void doSetValue(double value) override;
    void doSetCurvature(double curvature) override;
    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
