// A mapping of a continuous hardware control to a parameter (a value atom) over a normalized range; the
// range goes to the mapping's node (messages 0 and 1). Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/HardwareControlParameterMappingBase.h"

namespace mvr::core {

class HardwareControlledParameter;

class HardwareControlParameterMapping : public HardwareControlParameterMappingBase {
public:
    HardwareControlParameterMapping() = default;
    ~HardwareControlParameterMapping() override;

    void doSetMinNormalizedValue(double value) override;
    void doSetMaxNormalizedValue(double value) override;

protected:
    // The node of the mapped parameter, created where it has none, when it can be moved by a control.
    HardwareControlledParameter* getControlledParameterNode();
};

} // namespace mvr::core
