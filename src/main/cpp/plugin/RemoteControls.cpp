/*
 * Carries pages of remote controls over a binary stream and fits them to a parameter list. Each
 * list goes out as a count followed by its elements, and the stream constructors read the fields
 * in exactly the order the write methods use, so both sides must change together. Cleaning runs
 * down the same levels and swaps in a new list at each.
 */
#include "src/main/cpp/plugin/RemoteControls.h"

#include "base/core/StandardStreams.h"

RemoteControl::RemoteControl(base::core::InputStream* in) {
    mSlot = static_cast<uint32_t>(in->readInt32());
    mParameterId = static_cast<uint32_t>(in->readInt32());
    mParameterIndex = in->readInt32();
    mName = in->readBinaryString();
}

void RemoteControl::write(base::core::OutputStream* out) const {
    out->writeInt32(static_cast<int32_t>(mSlot));
    // The casts keep all 32 bits: an id of 4294967295 travels as -1 and is read back unchanged.
    out->writeInt32(static_cast<int32_t>(mParameterId));
    out->writeInt32(mParameterIndex);
    out->writeBinaryString(mName);
}

RemoteControlsPage::RemoteControlsPage(base::core::InputStream* in) {
    mName = in->readBinaryString();
    int32_t const tagCount = in->readInt32();
    for (int32_t i = 0; i < tagCount; ++i)
        mTags.push_back(in->readBinaryString());
    int32_t const controlCount = in->readInt32();
    for (int32_t i = 0; i < controlCount; ++i)
        mControls.emplace_back(new RemoteControl(in));
}

void RemoteControlsPage::write(base::core::OutputStream* out) const {
    out->writeBinaryString(mName);
    out->writeInt32(static_cast<int32_t>(mTags.size()));
    for (base::core::String const& tag : mTags)
        out->writeBinaryString(tag);
    out->writeInt32(static_cast<int32_t>(mControls.size()));
    for (auto const& control : mControls)
        control->write(out);
}

void RemoteControlsPage::addRemoteControl(RemoteControl* control) {
    // Held from the start, so that a refused control's reference is released on the early returns.
    base::core::SmartPtr<RemoteControl> held(control);
    if (control->getSlot() >= SLOT_COUNT) {
        base::core::getError()->writeLine(base::core::String("Ignoring remote control in slot >= 9"));
        return;
    }
    if (getRemoteControlInSlot(control->getSlot()) != nullptr) {
        base::core::getError()->writeLine(base::core::String("Ignoring multiple remote controls in the same slot"));
        return;
    }
    mControls.push_back(std::move(held));
}

RemoteControl* RemoteControlsPage::getRemoteControlInSlot(uint32_t slot) const {
    for (auto const& control : mControls) {
        if (control->getSlot() == slot)
            return control.get();
    }
    return nullptr;
}

void RemoteControlsPage::cleanUp(ParameterPositionLookup const& positionOf) {
    std::vector<base::core::SmartPtr<RemoteControl>> kept;
    for (auto const& control : mControls) {
        int32_t const position = positionOf(control->getParameterId());
        // A page read from a stream fills its list without addRemoteControl, so a slot above 8 can
        // still turn up here.
        if (position < 0 || control->getSlot() >= SLOT_COUNT)
            continue;
        // The position is a snapshot that replaces the earlier one; it goes stale when the
        // parameter list changes.
        control->setParameterIndex(position);
        kept.push_back(control);
    }
    mControls = std::move(kept);
}

RemoteControls::RemoteControls(base::core::InputStream* in) {
    int32_t const count = in->readInt32();
    for (int32_t i = 0; i < count; ++i)
        mPages.emplace_back(new RemoteControlsPage(in));
}

void RemoteControls::write(base::core::OutputStream* out) const {
    out->writeInt32(static_cast<int32_t>(mPages.size()));
    for (auto const& page : mPages)
        page->write(out);
}

void RemoteControls::cleanUp(ParameterPositionLookup const& positionOf) {
    std::vector<base::core::SmartPtr<RemoteControlsPage>> kept;
    for (auto const& page : mPages) {
        // Cleaned before the test, which must see what is left: a page whose two controls both
        // name unlisted parameters goes, tags included.
        page->cleanUp(positionOf);
        if (!page->getControls().empty())
            kept.push_back(page);
    }
    mPages = std::move(kept);
}
