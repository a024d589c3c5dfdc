// A control of a hardware controller (relative, absolute or button): the touch operations of every
// control. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/HardwareControlBase.h"

namespace mvr::core {

class HardwareControl : public HardwareControlBase {
public:
    HardwareControl() = default;
    ~HardwareControl() override = default;

    // The application's touch. The control's node would take it; no control has a node yet, so nothing
    // goes on from here.
    void beginTouchFromApplication() override;
    void endTouchFromApplication() override;
};

} // namespace mvr::core
