// A button of a hardware controller, pressed and released with a pressure. Buttons move nothing in the
// engine: what the application presses stays in the model. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/ButtonHardwareControlBase.h"

namespace mvr::core {

class ButtonHardwareControl : public ButtonHardwareControlBase {
public:
    ButtonHardwareControl() = default;
    ~ButtonHardwareControl() override = default;

    void pressedFromApplication() override;
    void releasedFromApplication() override;
    EngineObjectNode* doCreateNode() override;
    // The node's reports of presses and releases (messages 4 and 5) go to the application.
    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
};

} // namespace mvr::core
