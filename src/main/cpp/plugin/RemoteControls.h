// The remote controls a plug-in describes for its parameters: pages with a name, tags and at most nine
// controls (slots 0 to 8), each bound to one parameter by the plug-in's id and optionally named. The
// instance builds the description as the plug-in calls it, cleans it against its parameter list and
// sends it in a notification; the plug-in device stores it. Counts are taken as they come (0 or less
// reads nothing) and the lists grow while they are read. Any thread; not shared.
#pragma once

#include "base/core/InputStream.h"
#include "base/core/Object.h"
#include "base/core/OutputStream.h"
#include "base/core/String.h"

#include <cstdint>
#include <functional>
#include <vector>

class RemoteControl : public base::core::Object {
public:
    // No list position yet (-1) and no name.
    RemoteControl(uint32_t slot, uint32_t parameterId) : mSlot(slot), mParameterId(parameterId) {}
    explicit RemoteControl(base::core::InputStream* in);
    void write(base::core::OutputStream* out) const;

    uint32_t getSlot() const noexcept { return mSlot; }
    uint32_t getParameterId() const noexcept { return mParameterId; }
    int32_t getParameterIndex() const noexcept { return mParameterIndex; }
    void setParameterIndex(int32_t index) noexcept { mParameterIndex = index; }
    base::core::String const& getName() const noexcept { return mName; }
    void setName(base::core::String const& name) { mName = name; }

private:
    uint32_t mSlot;
    uint32_t mParameterId;
    int32_t mParameterIndex = -1;
    base::core::String mName;
};

// The list position of a parameter id in an instance's parameter list; -1 when the instance has none.
using ParameterPositionLookup = std::function<int32_t(uint32_t parameterId)>;

class RemoteControlsPage : public base::core::Object {
public:
    static constexpr uint32_t SLOT_COUNT = 9;

    explicit RemoteControlsPage(base::core::String name = base::core::String()) : mName(std::move(name)) {}
    explicit RemoteControlsPage(base::core::InputStream* in);
    void write(base::core::OutputStream* out) const;

    // A control in a slot above 8, or in a slot already taken, is left out with a line on standard error.
    void addRemoteControl(RemoteControl* control);
    void addTag(base::core::String const& tag) { mTags.push_back(tag); }
    // The first control in that slot, or null.
    RemoteControl* getRemoteControlInSlot(uint32_t slot) const;
    // Gives each control its parameter's list position and drops the controls whose parameter is not
    // listed; tags and names stay.
    void cleanUp(ParameterPositionLookup const& positionOf);

    base::core::String const& getName() const noexcept { return mName; }
    std::vector<base::core::String> const& getTags() const noexcept { return mTags; }
    // In the order added, not in slot order.
    std::vector<base::core::SmartPtr<RemoteControl>> const& getControls() const noexcept { return mControls; }

private:
    base::core::String mName;
    std::vector<base::core::String> mTags;
    std::vector<base::core::SmartPtr<RemoteControl>> mControls;
};

class RemoteControls : public base::core::Object {
public:
    RemoteControls() = default;
    explicit RemoteControls(base::core::InputStream* in);
    void write(base::core::OutputStream* out) const;

    void addPage(RemoteControlsPage* page) { mPages.emplace_back(page); }
    std::vector<base::core::SmartPtr<RemoteControlsPage>> const& getPages() const noexcept { return mPages; }
    // Cleans every page and drops the pages left without controls.
    void cleanUp(ParameterPositionLookup const& positionOf);

private:
    std::vector<base::core::SmartPtr<RemoteControlsPage>> mPages;
};
