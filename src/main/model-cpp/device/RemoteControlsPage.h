// A page of remote controls as a plug-in publishes it: a name, tags and at most nine controls in slots 0
// to 8, each bound to one plug-in parameter by the plug-in's id. The position of that parameter in the
// instance's parameter list is -1 until it has been looked up. Any thread; not shared.
#pragma once

#include "base/core/String.h"

#include <cstdint>
#include <vector>

namespace mvr::core {

struct RemoteControl {
    int32_t slot = 0;
    int32_t parameterId = 0;
    int32_t parameterPosition = -1;
    base::core::String name;
};

class RemoteControlsPage {
public:
    static constexpr int32_t SLOT_COUNT = 9;

    RemoteControlsPage() = default;
    explicit RemoteControlsPage(base::core::String name) : mName(std::move(name)) {}

    base::core::String const& getName() const { return mName; }
    std::vector<base::core::String> const& getTags() const { return mTags; }
    void addTag(base::core::String const& tag) { mTags.push_back(tag); }
    std::vector<RemoteControl> const& getControls() const { return mControls; }

    // A control in a slot above 8, or in a slot already taken, is dropped with a line on standard error.
    void addControl(RemoteControl const& control);
    // Gives each control the position of its parameter among parameterIds; a control whose parameter is
    // not there is removed.
    void resolveParameters(std::vector<int32_t> const& parameterIds);

private:
    base::core::String mName;
    std::vector<base::core::String> mTags;
    std::vector<RemoteControl> mControls;
};

} // namespace mvr::core
