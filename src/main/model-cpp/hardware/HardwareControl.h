// A control of a hardware controller (relative, absolute or button): the touch operations of every
// control. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/HardwareControlBase.h"

namespace mvr::core {

class HardwareControl : public HardwareControlBase {
public:
    HardwareControl() = default;
    ~HardwareControl() override = default;

    // The application's touch goes to the node (messages 2 and 3); the node's reports of a touch by the
    // engine (messages 0 and 1) go to the application.
    void beginTouchFromApplication() override;
    void endTouchFromApplication() override;
    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
};

} // namespace mvr::core
