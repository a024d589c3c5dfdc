/*
 * Builds the context menu of a plug-in parameter from items the engine supplies and reports the
 * chosen action back. Creation sends the engine a notification, waits for its answer on the host's
 * semaphore and lets the builder turn each item into a VST 3 entry. Action and toggle entries
 * carry a target that hands their action id to the instance. The instance does this work on the
 * main thread: calls from other threads are posted there, and only creation waits for the result.
 */
#include "src/main/cpp/vst3/Vst3ParameterContextMenu.h"

#include "base/core/Semaphore.h"
#include "base/core/StandardStreams.h"
#include "src/main/cpp/plugin/PluginHost.h"
#include "src/main/cpp/plugin/PluginNotifications.h"
#include "src/main/cpp/plugin/PluginParameterInfo.h"
#include "src/main/cpp/plugin/PluginWindow.h"
#include "src/main/cpp/vst3/Vst3InterfaceIds.h"
#include "src/main/cpp/vst3/Vst3PluginInstance.h"
#include "src/main/cpp/vst3/Vst3References.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

using base::core::SmartPtr;
using base::core::String;
using namespace Steinberg;

// ---- the menu

Vst3ParameterContextMenu::~Vst3ParameterContextMenu() {
    // Gives back the references addItem took. Separators and titles have stored null here.
    for (Vst::IContextMenuTarget* target : mTargets) {
        if (target != nullptr)
            target->release();
    }
}

tresult Vst3ParameterContextMenu::queryInterface(TUID const iid, void** object) {
    return vst3::queryOwnInterface<Vst::IContextMenu>(this, Vst::IContextMenu_iid, iid, object);
}

uint32 Vst3ParameterContextMenu::addRef() {
    return vst3::addReference(mReferences);
}

uint32 Vst3ParameterContextMenu::release() {
    return vst3::releaseReference(this, mReferences);
}

tresult Vst3ParameterContextMenu::getItem(int32 index, Item& item, Vst::IContextMenuTarget** target) {
    if (index < 0 || index >= getItemCount())
        return kInvalidArgument;
    item = mItems[static_cast<size_t>(index)];
    // The pointer is lent without an added reference, so a caller that keeps it beyond the menu's
    // life must take its own.
    if (target != nullptr)
        *target = mTargets[static_cast<size_t>(index)];
    return kResultOk;
}

tresult Vst3ParameterContextMenu::addItem(Item const& item, Vst::IContextMenuTarget* target) {
    if (target != nullptr)
        target->addRef();
    // Both vectors grow together, null targets included, because getItem uses one index for the
    // two.
    mItems.push_back(item);
    mTargets.push_back(target);
    return kResultOk;
}

tresult Vst3ParameterContextMenu::popup(Vst::UCoord x, Vst::UCoord y) {
    mInstance->showParameterContextMenu(mId, x, y);
    return kResultOk;
}

void Vst3ParameterContextMenu::setName(Item& item, String const& text) {
    std::u16string const units = text.getUTF16LEString();
    // Longer texts are cut, counted in UTF-16 units. The memset clears the whole array first, so
    // nothing old remains behind a shorter name.
    size_t const count = std::min<size_t>(units.size(), MAX_NAME_UNITS);
    std::memset(item.name, 0, sizeof item.name);
    std::memcpy(item.name, units.data(), count * sizeof(char16_t));
}

// ---- the engine item's target

tresult ClientActionContextMenuTarget::queryInterface(TUID const iid, void** object) {
    return vst3::queryOwnInterface<Vst::IContextMenuTarget>(this, Vst::IContextMenuTarget_iid, iid, object);
}

uint32 ClientActionContextMenuTarget::addRef() {
    return vst3::addReference(mReferences);
}

uint32 ClientActionContextMenuTarget::release() {
    return vst3::releaseReference(this, mReferences);
}

tresult ClientActionContextMenuTarget::executeMenuItem(int32) {
    // The tag passed in is ignored: addEngineItem gives its items tag 0, and the action id was
    // fixed when the target was made.
    mInstance->invokeClientParameterAction(mId, mActionId);
    return kResultOk;
}

// ---- the builder

void Vst3ParameterContextMenuBuilder::addEngineItem(String const& text, int32_t flags, int32_t actionId) {
    Vst::IContextMenuItem item{};
    Vst3ParameterContextMenu::setName(item, text);
    item.tag = 0;
    item.flags = flags;
    auto* target = new ClientActionContextMenuTarget(mInstance, mId, actionId);
    mMenu->addItem(item, target);
    // Gives up the builder's own reference; the one addItem took keeps the target alive for the
    // menu.
    target->release();
}

void Vst3ParameterContextMenuBuilder::visitAction(ActionContextMenuItemInfo* item) {
    addEngineItem(item->getText(), item->isEnabled() ? 0 : Vst::IContextMenuItem::kIsDisabled, item->getTag());
}

void Vst3ParameterContextMenuBuilder::visitToggle(ToggleContextMenuItemInfo* item) {
    int32_t flags = item->isEnabled() ? 0 : Vst::IContextMenuItem::kIsDisabled;
    // The flags combine, so a disabled toggle that is on carries both kIsDisabled and kIsChecked.
    if (item->isChecked())
        flags |= Vst::IContextMenuItem::kIsChecked;
    addEngineItem(item->getText(), flags, item->getTag());
}

void Vst3ParameterContextMenuBuilder::visitSeparator(SeparatorContextMenuItemInfo*) {
    Vst::IContextMenuItem item{};
    item.flags = Vst::IContextMenuItem::kIsSeparator;
    mMenu->addItem(item, nullptr);
}

void Vst3ParameterContextMenuBuilder::visitTitle(TitleContextMenuItemInfo* item) {
    Vst::IContextMenuItem entry{};
    Vst3ParameterContextMenu::setName(entry, item->getText());
    // A title is a separator entry with a name. It has no target, so there is nothing to execute
    // for it.
    entry.flags = Vst::IContextMenuItem::kIsSeparator;
    mMenu->addItem(entry, nullptr);
}

// ---- the instance's side

Vst::IContextMenu* Vst3PluginInstance::createParameterContextMenu(Vst::ParamID id) {
    // The main thread must build the menu directly: if it posted the task and then waited, it
    // would block the very thread that has to run it.
    if (isMainThread())
        return createParameterContextMenuOnMainThread(id);
    PluginHost* host = getPluginHost();
    if (host == nullptr)
        return nullptr;
    struct Handover {
        base::core::Semaphore done{0};
        Vst::IContextMenu* menu = nullptr;
    };
    // Shared by the waiting thread and the task, so the semaphore outlives the release call even
    // if the waiter wakes and returns first.
    auto handover = std::make_shared<Handover>();
    SmartPtr<Vst3PluginInstance> self(this);
    host->asyncExec([self, host, id, handover] {
        // A call the plug-in posted from its window: the long bound.
        MainThreadCallWatch const watch(host, self.get(), PluginHostWatch::Bound::USER_CALL);
        // Checked when the task runs, since the instance may have been destroyed after the
        // posting. The menu then stays null, but the semaphore is still released so that the
        // caller does not hang.
        if (self->getState() != DESTROYED && !self->isBeingDestroyed())
            handover->menu = self->createParameterContextMenuOnMainThread(id);
        handover->done.release(1);
    });
    handover->done.wait();
    return handover->menu;
}

Vst::IContextMenu* Vst3PluginInstance::createParameterContextMenuOnMainThread(Vst::ParamID id) {
    auto* menu = new Vst3ParameterContextMenu(this, id);
    PluginParameterInfo* parameter = getParameterWithId(id);
    PluginHost* host = getPluginHost();
    // An unknown parameter or a lack of a host gives an empty menu, not null, so the caller still
    // has an object to use and release.
    if (parameter == nullptr || host == nullptr)
        return menu;
    // An answer that came after an earlier wait had given up is not this menu's.
    while (host->getContextMenuSemaphore().tryWait()) {
    }
    (void)host->takePendingContextMenu();
    // Sent only after the old answers are drained; draining later could throw away the reply to
    // this request. The flush comes before the wait because this thread blocks there, and the
    // engine can answer only what has reached it.
    sendNotification(new CreateParameterContextMenuNotification(parameter->getListPosition()));
    flushNotifications();
    bool answered = false;
    {
        // The engine's answer, within a bound of its own: no call of the plug-in's for the host's watch.
        MainThreadCallWatch const unwatched(host, nullptr, PluginHostWatch::NO_BOUND);
        answered = host->getContextMenuSemaphore().timedWait(CONTEXT_MENU_TIMEOUT_SECONDS);
    }
    if (!answered) {
        base::core::getError()->writeLine(
            String((std::string("PluginHost: no parameter context menu from the engine within ") +
                    std::to_string(static_cast<int>(CONTEXT_MENU_TIMEOUT_SECONDS)) + " seconds; showing an empty menu")
                       .c_str()));
        return menu;
    }
    SmartPtr<ContextMenuInfo> items = host->takePendingContextMenu();
    if (items == nullptr)
        return menu;
    Vst3ParameterContextMenuBuilder builder(menu, this, id);
    // visit calls the builder's method for the item's kind, which appends to the menu, so the
    // entries keep the engine's order.
    for (auto const& item : items->getItems())
        item->visit(&builder);
    // The caller owns the returned reference, as the release in invokeDebugAction shows.
    return menu;
}

void Vst3PluginInstance::showParameterContextMenu(Vst::ParamID id, int x, int y) {
    if (isMainThread()) {
        showParameterContextMenuOnMainThread(id, x, y);
        return;
    }
    if (PluginHost* host = getPluginHost()) {
        // Holds the instance until the posted task has run. The caller does not wait, and without
        // a host the request is dropped.
        SmartPtr<Vst3PluginInstance> self(this);
        host->asyncExec([self, host, id, x, y] {
            MainThreadCallWatch const watch(host, self.get(), PluginHostWatch::Bound::USER_CALL);
            if (self->getState() != DESTROYED)
                self->showParameterContextMenuOnMainThread(id, x, y);
        });
    }
}

void Vst3PluginInstance::showParameterContextMenuOnMainThread(Vst::ParamID id, int x, int y) {
    PluginParameterInfo* parameter = getParameterWithId(id);
    if (parameter == nullptr)
        return;
    // Shifts window-relative coordinates by the window's position: 10, 20 in a window at 300, 200
    // becomes 310, 220. Without a window they are passed on as given.
    if (PluginWindow* window = getWindow()) {
        int windowX = 0;
        int windowY = 0;
        window->getPosition(windowX, windowY);
        x += windowX;
        y += windowY;
    }
    sendNotification(new ShowParameterContextMenuNotification(parameter->getListPosition(), x, y));
}

void Vst3PluginInstance::invokeClientParameterAction(Vst::ParamID id, int32_t actionId) {
    if (isMainThread()) {
        invokeClientParameterActionOnMainThread(id, actionId);
        return;
    }
    if (PluginHost* host = getPluginHost()) {
        SmartPtr<Vst3PluginInstance> self(this);
        host->asyncExec([self, host, id, actionId] {
            MainThreadCallWatch const watch(host, self.get(), PluginHostWatch::Bound::USER_CALL);
            // The reference held by self keeps the object in memory but does not stop its
            // destruction as a plug-in, so the state is checked here too.
            if (self->getState() != DESTROYED)
                self->invokeClientParameterActionOnMainThread(id, actionId);
        });
    }
}

void Vst3PluginInstance::invokeClientParameterActionOnMainThread(Vst::ParamID id, int32_t actionId) {
    PluginParameterInfo* parameter = getParameterWithId(id);
    if (parameter == nullptr)
        return;
    // The engine is told the parameter's list position, not its VST 3 id, which is why the lookup
    // comes first.
    sendNotification(new InvokeParameterMenuItemActionNotification(parameter->getListPosition(), actionId));
}

void Vst3PluginInstance::invokeDebugAction(String const& name) {
    std::string const action = name.getStdString();
    bool const show = action == "show-first-param-context-menu";
    bool const invoke = action == "invoke-first-item-in-first-param-context-menu";
    // Any other action name belongs to the base class.
    if (!show && !invoke) {
        PluginInstance::invokeDebugAction(name);
        return;
    }
    // front() on an empty list would be undefined, so a plug-in without parameters ends here.
    if (getParameters().empty())
        return;
    Vst::IContextMenu* menu = createParameterContextMenu(getParameters().front()->getId());
    if (menu == nullptr)
        return;
    if (show) {
        (void)menu->popup(0, 0);
    } else if (menu->getItemCount() > 0) {
        Vst::IContextMenuItem item{};
        Vst::IContextMenuTarget* target = nullptr;
        // The first entry may be a title or a separator, whose target is null; then nothing is
        // invoked.
        if (menu->getItem(0, item, &target) == kResultOk && target != nullptr)
            (void)target->executeMenuItem(item.tag);
    }
    // Returns the reference from creation. If no one else holds the menu, this deletes it and
    // releases its targets, so it must follow the last use of target.
    menu->release();
}
