// A continuous hardware control (absolute or relative): its parameter mappings, mirrored into the
// control's node as children of type 0. Clearing the list takes every mapping node out of the control's
// node before the mappings go. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/ContinuousHardwareControlBase.h"

namespace mvr::core {

class ContinuousHardwareControl : public ContinuousHardwareControlBase {
public:
    ContinuousHardwareControl() = default;
    ~ContinuousHardwareControl() override;

    void doAddParameterMapping(HardwareControlParameterMapping* mapping, uint64_t index) override;
    void doRemoveParameterMapping(HardwareControlParameterMapping* mapping, uint64_t index, bool deleted) override;
    void doClearParameterMappings() override;
};

} // namespace mvr::core
