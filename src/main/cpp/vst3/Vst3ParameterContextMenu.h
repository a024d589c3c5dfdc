// The host's context menu of a parameter, offered to a VST 3 plug-in through
// IComponentHandler3::createContextMenu: the engine's items for the parameter, to which the plug-in may
// add its own; its popup asks the engine to show the menu, and an engine item chosen there goes back to
// the engine as an action.
//
// Threads: built on the plug-in host's main thread; the plug-in may use it from any thread, one at a
// time. Life: counted (starts at 1); the last release releases every target. Neither the menu nor its
// targets keep the instance alive.
#pragma once

#include "src/main/cpp/plugin/ContextMenuItemInfo.h"
#include "src/main/cpp/vst3/Vst3ComponentInterfaces.h"

#include <atomic>
#include <vector>

class Vst3PluginInstance;

namespace Steinberg::Vst {

using UCoord = int32;

struct IContextMenuItem {
    enum Flags : int32 {
        kIsSeparator = 1 << 0,
        kIsDisabled = 1 << 1,
        kIsChecked = 1 << 2,
        kIsGroupStart = 1 << 3 | kIsDisabled,
        kIsGroupEnd = 1 << 4 | kIsSeparator,
    };
    String128 name;
    int32 tag;
    int32 flags;
};
static_assert(sizeof(IContextMenuItem) == 264);

class IContextMenuTarget : public FUnknown {
public:
    virtual tresult executeMenuItem(int32 tag) = 0;
};

class IContextMenu : public FUnknown {
public:
    using Item = IContextMenuItem;
    virtual int32 getItemCount() = 0;
    virtual tresult getItem(int32 index, Item& item, IContextMenuTarget** target) = 0;
    virtual tresult addItem(Item const& item, IContextMenuTarget* target) = 0;
    virtual tresult removeItem(Item const& item, IContextMenuTarget* target) = 0;
    virtual tresult popup(UCoord x, UCoord y) = 0;
};

} // namespace Steinberg::Vst

class Vst3ParameterContextMenu : public Steinberg::Vst::IContextMenu {
public:
    static constexpr int MAX_NAME_UNITS = 127;

    Vst3ParameterContextMenu(Vst3PluginInstance* instance, Steinberg::Vst::ParamID id) noexcept
        : mInstance(instance), mId(id) {}
    virtual ~Vst3ParameterContextMenu();

    Steinberg::tresult queryInterface(Steinberg::TUID const iid, void** object) override;
    Steinberg::uint32 addRef() override;
    Steinberg::uint32 release() override;

    Steinberg::int32 getItemCount() override { return static_cast<Steinberg::int32>(mItems.size()); }
    // kInvalidArgument outside 0..count-1; the target is stored without a reference.
    Steinberg::tresult getItem(Steinberg::int32 index, Item& item,
                               Steinberg::Vst::IContextMenuTarget** target) override;
    Steinberg::tresult addItem(Item const& item, Steinberg::Vst::IContextMenuTarget* target) override;
    Steinberg::tresult removeItem(Item const&, Steinberg::Vst::IContextMenuTarget*) override {
        return Steinberg::kNotImplemented;
    }
    Steinberg::tresult popup(Steinberg::Vst::UCoord x, Steinberg::Vst::UCoord y) override;

    // `text` as an item name: UTF-16, at most MAX_NAME_UNITS units and a terminating zero.
    static void setName(Item& item, base::core::String const& text);

private:
    std::atomic<Steinberg::uint32> mReferences{1};
    Vst3PluginInstance* mInstance;
    Steinberg::Vst::ParamID mId;
    std::vector<Item> mItems;
    std::vector<Steinberg::Vst::IContextMenuTarget*> mTargets;
};

// An engine item of the menu: choosing it sends the item's action id to the engine, whatever tag the
// plug-in passes.
class ClientActionContextMenuTarget : public Steinberg::Vst::IContextMenuTarget {
public:
    ClientActionContextMenuTarget(Vst3PluginInstance* instance, Steinberg::Vst::ParamID id, int32_t actionId) noexcept
        : mInstance(instance), mId(id), mActionId(actionId) {}
    virtual ~ClientActionContextMenuTarget() = default;

    Steinberg::tresult queryInterface(Steinberg::TUID const iid, void** object) override;
    Steinberg::uint32 addRef() override;
    Steinberg::uint32 release() override;
    Steinberg::tresult executeMenuItem(Steinberg::int32 tag) override;

    int32_t getActionId() const noexcept { return mActionId; }

private:
    std::atomic<Steinberg::uint32> mReferences{1};
    Vst3PluginInstance* mInstance;
    Steinberg::Vst::ParamID mId;
    int32_t mActionId;
};

// Turns the engine's items into items of one menu.
class Vst3ParameterContextMenuBuilder : public ContextMenuItemInfoVisitor {
public:
    Vst3ParameterContextMenuBuilder(Vst3ParameterContextMenu* menu, Vst3PluginInstance* instance,
                                    Steinberg::Vst::ParamID id) noexcept
        : mMenu(menu), mInstance(instance), mId(id) {}

    void visitAction(ActionContextMenuItemInfo* item) override;
    void visitToggle(ToggleContextMenuItemInfo* item) override;
    void visitSeparator(SeparatorContextMenuItemInfo* item) override;
    void visitTitle(TitleContextMenuItemInfo* item) override;

private:
    void addEngineItem(base::core::String const& text, int32_t flags, int32_t actionId);

    Vst3ParameterContextMenu* mMenu;
    Vst3PluginInstance* mInstance;
    Steinberg::Vst::ParamID mId;
};
