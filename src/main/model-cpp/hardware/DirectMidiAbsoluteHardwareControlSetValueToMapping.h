// Sets an absolute control to "value_to_set" (0 to 1). Audio thread.
#pragma once

#include "model-gen/mavro_core/DirectMidiAbsoluteHardwareControlSetValueToMappingBase.h"

namespace mvr::core {

class DirectMidiAbsoluteHardwareControlSetValueToMapping
    : public DirectMidiAbsoluteHardwareControlSetValueToMappingBase {
public:
    // The control ignores the value it already holds.
    void fireEvent() override;
};

} // namespace mvr::core
