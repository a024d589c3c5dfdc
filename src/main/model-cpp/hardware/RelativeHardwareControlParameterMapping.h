// A mapping of a relative hardware control to a parameter: its sensitivity goes to the node (message 2).
// Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/RelativeHardwareControlParameterMappingBase.h"

namespace mvr::core {

class RelativeHardwareControlParameterMapping : public RelativeHardwareControlParameterMappingBase {
public:
    RelativeHardwareControlParameterMapping() = default;
    ~RelativeHardwareControlParameterMapping() override;

    EngineObjectNode* doCreateNode() override;
    void doSetSensitivity(double sensitivity) override;
};

} // namespace mvr::core
