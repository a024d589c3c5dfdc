/*
 * Collects a page's controls, refusing bad or occupied slots, and later binds them to positions in
 * a parameter list.
 */
#include "src/main/model-cpp/device/RemoteControlsPage.h"

#include "base/core/StandardStreams.h"

#include <algorithm>

namespace mvr::core {

void RemoteControlsPage::addControl(RemoteControl const& control) {
    if (control.slot < 0 || control.slot >= SLOT_COUNT) {
        base::core::getError()->writeLine(base::core::String("Ignoring remote control in slot >= 9"));
        return;
    }
    // The first control in a slot wins.
    for (RemoteControl const& existing : mControls) {
        if (existing.slot == control.slot) {
            base::core::getError()->writeLine(base::core::String("Ignoring multiple remote controls in the same slot"));
            return;
        }
    }
    mControls.push_back(control);
}

void RemoteControlsPage::resolveParameters(std::vector<int32_t> const& parameterIds) {
    std::vector<RemoteControl> kept;
    for (RemoteControl control : mControls) {
        auto const found = std::find(parameterIds.begin(), parameterIds.end(), control.parameterId);
        if (found == parameterIds.end())
            continue;
        // With ids {10, 20, 30}, a control for parameter 30 gets position 2.
        control.parameterPosition = static_cast<int32_t>(found - parameterIds.begin());
        kept.push_back(control);
    }
    // Replaced only after the loop, which still reads the old list; the order of the kept controls
    // is unchanged.
    mControls = std::move(kept);
}

} // namespace mvr::core
