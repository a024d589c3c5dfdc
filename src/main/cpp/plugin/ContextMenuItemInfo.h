// The items of a plug-in parameter's context menu (action, toggle, separator, title) and the menu that
// lists them. On a stream an item is its int32 kind code and then the kind's fields; the code is the
// menu's to write, the fields the item's. Any thread; not shared.
#pragma once

#include "base/core/InputStream.h"
#include "base/core/Object.h"
#include "base/core/OutputStream.h"
#include "base/core/String.h"

#include <cstdint>
#include <utility>
#include <vector>

class ActionContextMenuItemInfo;
class ToggleContextMenuItemInfo;
class SeparatorContextMenuItemInfo;
class TitleContextMenuItemInfo;

class ContextMenuItemInfoVisitor {
public:
    virtual ~ContextMenuItemInfoVisitor() = default;
    virtual void visitAction(ActionContextMenuItemInfo* item) = 0;
    virtual void visitToggle(ToggleContextMenuItemInfo* item) = 0;
    virtual void visitSeparator(SeparatorContextMenuItemInfo* item) = 0;
    virtual void visitTitle(TitleContextMenuItemInfo* item) = 0;
};

class ContextMenuItemInfo : public base::core::Object {
public:
    enum Kind : int32_t { ACTION = 0, TOGGLE = 1, SEPARATOR = 2, TITLE = 3 };

    virtual int32_t getKind() const = 0;
    virtual void write(base::core::OutputStream* out) const = 0;
    virtual void visit(ContextMenuItemInfoVisitor* visitor) = 0;

    // The kind code and the kind's fields; an unknown code raises IOException.
    static ContextMenuItemInfo* read(base::core::InputStream* in);
};

class ActionContextMenuItemInfo : public ContextMenuItemInfo {
public:
    ActionContextMenuItemInfo(base::core::String text, bool enabled, int32_t tag)
        : mText(std::move(text)), mEnabled(enabled), mTag(tag) {}
    int32_t getKind() const override { return ACTION; }
    void write(base::core::OutputStream* out) const override;
    void visit(ContextMenuItemInfoVisitor* visitor) override { visitor->visitAction(this); }

    base::core::String const& getText() const noexcept { return mText; }
    bool isEnabled() const noexcept { return mEnabled; }
    // Handed back when the item is chosen.
    int32_t getTag() const noexcept { return mTag; }

private:
    base::core::String mText;
    bool mEnabled;
    int32_t mTag;
};

class ToggleContextMenuItemInfo : public ContextMenuItemInfo {
public:
    ToggleContextMenuItemInfo(base::core::String text, bool enabled, int32_t tag, bool checked)
        : mText(std::move(text)), mEnabled(enabled), mTag(tag), mChecked(checked) {}
    int32_t getKind() const override { return TOGGLE; }
    void write(base::core::OutputStream* out) const override;
    void visit(ContextMenuItemInfoVisitor* visitor) override { visitor->visitToggle(this); }

    base::core::String const& getText() const noexcept { return mText; }
    bool isEnabled() const noexcept { return mEnabled; }
    int32_t getTag() const noexcept { return mTag; }
    bool isChecked() const noexcept { return mChecked; }

private:
    base::core::String mText;
    bool mEnabled;
    int32_t mTag;
    bool mChecked;
};

class SeparatorContextMenuItemInfo : public ContextMenuItemInfo {
public:
    int32_t getKind() const override { return SEPARATOR; }
    void write(base::core::OutputStream*) const override {}
    void visit(ContextMenuItemInfoVisitor* visitor) override { visitor->visitSeparator(this); }
};

class TitleContextMenuItemInfo : public ContextMenuItemInfo {
public:
    explicit TitleContextMenuItemInfo(base::core::String text) : mText(std::move(text)) {}
    int32_t getKind() const override { return TITLE; }
    void write(base::core::OutputStream* out) const override { out->writeBinaryString(mText); }
    void visit(ContextMenuItemInfoVisitor* visitor) override { visitor->visitTitle(this); }

    base::core::String const& getText() const noexcept { return mText; }

private:
    base::core::String mText;
};

// A menu: its items in order. On a stream: int32 count, then each item's kind code and fields.
class ContextMenuInfo : public base::core::Object {
public:
    ContextMenuInfo() = default;
    explicit ContextMenuInfo(base::core::InputStream* in);
    void write(base::core::OutputStream* out) const;

    void addItem(ContextMenuItemInfo* item) { mItems.emplace_back(item); }
    std::vector<base::core::SmartPtr<ContextMenuItemInfo>> const& getItems() const noexcept { return mItems; }

private:
    std::vector<base::core::SmartPtr<ContextMenuItemInfo>> mItems;
};
