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
};

} // namespace mvr::core
