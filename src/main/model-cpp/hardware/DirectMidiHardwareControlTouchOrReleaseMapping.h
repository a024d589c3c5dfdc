// Touches ("is_touch" true) or releases any hardware control. Audio thread.
#pragma once

#include "model-gen/mavro_core/DirectMidiHardwareControlTouchOrReleaseMappingBase.h"

namespace mvr::core {

class DirectMidiHardwareControlTouchOrReleaseMapping : public DirectMidiHardwareControlTouchOrReleaseMappingBase {
public:
    // A touched control stays as it is and reports nothing; a release is reported also when the control
    // was not touched.
    void fireEvent() override;
};

} // namespace mvr::core
