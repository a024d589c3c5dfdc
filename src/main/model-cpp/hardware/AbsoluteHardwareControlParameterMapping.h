// A mapping of an absolute hardware control to a parameter: the node reports whether the control has
// caught the parameter (message 2), which becomes "has_been_caught". Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/AbsoluteHardwareControlParameterMappingBase.h"

namespace mvr::core {

class AbsoluteHardwareControlParameterMapping : public AbsoluteHardwareControlParameterMappingBase {
public:
    AbsoluteHardwareControlParameterMapping() = default;
    ~AbsoluteHardwareControlParameterMapping() override;

    EngineObjectNode* doCreateNode() override;
    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
};

} // namespace mvr::core
