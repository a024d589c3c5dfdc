/*
 * Reads and writes context menus as a count followed by items, each a kind code and its fields.
 * ContextMenuInfo writes the code ahead of the item's own write, and read switches on that code to
 * build the matching class, so a field added to a write must be added to read at the same place.
 */
#include "src/main/cpp/plugin/ContextMenuItemInfo.h"

ContextMenuItemInfo* ContextMenuItemInfo::read(base::core::InputStream* in) {
    switch (in->readInt32()) {
    case ACTION: {
        // Fields are read into locals because the order in which constructor arguments are
        // evaluated is unspecified, while the stream's order is fixed.
        base::core::String text = in->readBinaryString();
        bool const enabled = in->readBool();
        int32_t const tag = in->readInt32();
        return new ActionContextMenuItemInfo(std::move(text), enabled, tag);
    }
    case TOGGLE: {
        base::core::String text = in->readBinaryString();
        bool const enabled = in->readBool();
        int32_t const tag = in->readInt32();
        bool const checked = in->readBool();
        return new ToggleContextMenuItemInfo(std::move(text), enabled, tag, checked);
    }
    case SEPARATOR:
        return new SeparatorContextMenuItemInfo;
    case TITLE:
        return new TitleContextMenuItemInfo(in->readBinaryString());
    default:
        throw base::core::IOException(base::core::String("Unknown context menu item info kind"));
    }
}

void ActionContextMenuItemInfo::write(base::core::OutputStream* out) const {
    out->writeBinaryString(mText);
    out->writeBool(mEnabled);
    out->writeInt32(mTag);
}

void ToggleContextMenuItemInfo::write(base::core::OutputStream* out) const {
    out->writeBinaryString(mText);
    out->writeBool(mEnabled);
    out->writeInt32(mTag);
    out->writeBool(mChecked);
}

ContextMenuInfo::ContextMenuInfo(base::core::InputStream* in) {
    int32_t const count = in->readInt32();
    // A zero or negative count gives an empty menu; an unknown kind throws out of the constructor.
    for (int32_t i = 0; i < count; ++i)
        mItems.emplace_back(ContextMenuItemInfo::read(in));
}

void ContextMenuInfo::write(base::core::OutputStream* out) const {
    out->writeInt32(static_cast<int32_t>(mItems.size()));
    for (auto const& item : mItems) {
        // The code goes first, as read needs it to know which fields follow; a separator has none.
        out->writeInt32(item->getKind());
        item->write(out);
    }
}
