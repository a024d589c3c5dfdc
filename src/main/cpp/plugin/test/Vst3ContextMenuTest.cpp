// The parameter context menus of the VST 3 adapter: the engine's items as VST 3 items, texts cut to 127
// units, the popup's screen position, the targets of engine and plug-in items, unknown parameters, the
// bounded wait for the engine, and the debug actions.
#include "src/main/cpp/plugin/test/Vst3TestSupport.h"

#include "src/main/cpp/plugin/ContextMenuItemInfo.h"
#include "src/main/cpp/plugin/LocalPluginHostProxy.h"
#include "src/main/cpp/plugin/PluginHostRequests.h"
#include "src/main/cpp/plugin/PluginNotifications.h"
#include "src/main/cpp/plugin/PluginParameterInfo.h"
#include "src/main/cpp/vst3/Vst3InterfaceIds.h"
#include "src/main/cpp/vst3/Vst3ParameterContextMenu.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using base::core::SmartPtr;
using base::core::String;
using plugin_host_test::SEPARATE_CLASS;
using namespace Steinberg;
using Item = Vst::IContextMenuItem;

namespace {

// Answers every menu the instance asks for as the application would: the items sent back through the
// in-process proxy (a CreatedContextMenuRequest).
class AnsweringHandler : public plugin_host_test::RecordingProxyHandler {
public:
    void sendNotifications(PluginNotifications* notifications) override {
        RecordingProxyHandler::sendNotifications(notifications);
        for (auto const& notification : notifications->getNotifications()) {
            if (notification->asString().getStdString().rfind("CreateParameterContextMenuNotification", 0) == 0 &&
                answer != nullptr) {
                ++asked;
                proxy->createdContextMenu(1, answer.get());
            }
        }
    }
    SmartPtr<LocalPluginHostProxy> proxy;
    SmartPtr<ContextMenuInfo> answer;
    int asked = 0;
};

class CountingTarget : public Vst::IContextMenuTarget {
public:
    tresult queryInterface(TUID const, void** object) override {
        *object = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return ++references; }
    uint32 release() override { return --references; }
    tresult executeMenuItem(int32 tag) override {
        tags.push_back(tag);
        return kResultOk;
    }
    std::atomic<uint32> references{1};
    std::vector<int32> tags;
};

std::string name(Item const& item) {
    std::string text;
    for (int i = 0; i < 128 && item.name[i] != 0; ++i)
        text += static_cast<char>(item.name[i]);
    return text;
}

class Vst3ContextMenuTest : public plugin_host_test::Vst3HostTest {
protected:
    void SetUp() override {
        Vst3HostTest::SetUp();
        module.state->parameterCount = 2;
        module.state->parameters[0] = Vst3TestParameter{5, 1, 0, 0, 0.0, "A"};
        module.state->parameters[1] = Vst3TestParameter{6, 1, 0, 0, 0.0, "B"};
        answering->proxy = new LocalPluginHostProxy(host.get());
        instance = create(SEPARATE_CLASS, 1, false);
        ASSERT_NE(instance, nullptr);
        instance->setPluginHostProxyHandler(answering.get());
        instance->afterSendingCreatePluginInstanceReply();
        instance->flushNotifications();
        answering->batches.clear();
        SmartPtr<ContextMenuInfo> items(new ContextMenuInfo);
        items->addItem(new ActionContextMenuItemInfo(String("Automate"), true, 11));
        items->addItem(new SeparatorContextMenuItemInfo());
        items->addItem(new TitleContextMenuItemInfo(String("Modulation")));
        items->addItem(new ToggleContextMenuItemInfo(String("Locked"), true, 12, true));
        items->addItem(new ActionContextMenuItemInfo(String(std::string(200, 'x').c_str()), false, 13));
        items->addItem(new ToggleContextMenuItemInfo(String("Off"), false, 14, false));
        answering->answer = items;
    }
    std::vector<std::string> texts() {
        instance->flushNotifications();
        return answering->texts();
    }

    SmartPtr<AnsweringHandler> answering{new AnsweringHandler};
    Vst3PluginInstance* instance = nullptr;
};

TEST_F(Vst3ContextMenuTest, TheEnginesItemsBecomeMenuItemsWithTargetsOnTheActions) {
    Vst::IContextMenu* menu = instance->createParameterContextMenu(6);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(texts(), std::vector<std::string>{"CreateParameterContextMenuNotification(1)"});
    struct Expected {
        std::string name;
        int32 flags;
        bool target;
    } const expected[] = {
        {"Automate", 0, true},
        {"", 1, false},
        {"Modulation", 1, false},
        {"Locked", 4, true},
        {std::string(127, 'x'), 2, true},
        {"Off", 2, true},
    };
    ASSERT_EQ(menu->getItemCount(), 6);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        Item item{};
        Vst::IContextMenuTarget* target = nullptr;
        ASSERT_EQ(menu->getItem(i, item, &target), kResultOk);
        EXPECT_EQ(name(item), expected[i].name);
        EXPECT_EQ(item.name[127], 0);
        EXPECT_EQ(item.tag, 0);
        EXPECT_EQ(item.flags, expected[i].flags);
        EXPECT_EQ(target != nullptr, expected[i].target);
    }
    Item item{};
    Vst::IContextMenuTarget* target = nullptr;
    EXPECT_EQ(menu->getItem(6, item, &target), kInvalidArgument);
    EXPECT_EQ(menu->removeItem(item, nullptr), kNotImplemented);
    void* object = nullptr;
    EXPECT_EQ(menu->queryInterface(Vst::IContextMenu_iid.data(), &object), kResultOk);
    EXPECT_EQ(object, menu);
    menu->release();

    // An engine item sends its action id whatever the tag; a plug-in item runs its own target.
    CountingTarget own;
    Item added{};
    Vst3ParameterContextMenu::setName(added, String("Plug-in item"));
    added.tag = 77;
    EXPECT_EQ(menu->addItem(added, &own), kResultOk);
    EXPECT_EQ(own.references, 2u);
    answering->batches.clear();
    ASSERT_EQ(menu->getItem(3, item, &target), kResultOk);
    EXPECT_EQ(target->executeMenuItem(999), kResultOk);
    ASSERT_EQ(menu->getItem(6, item, &target), kResultOk);
    EXPECT_EQ(target->executeMenuItem(item.tag), kResultOk);
    EXPECT_EQ(own.tags, std::vector<int32>{77});
    EXPECT_EQ(texts(), std::vector<std::string>{"InvokeParameterMenuItemActionNotification(1,12)"});
    menu->release();
    EXPECT_EQ(own.references, 1u);
}

TEST_F(Vst3ContextMenuTest, UnknownParametersGiveAnEmptyMenuAndNoNotification) {
    Vst::IContextMenu* menu = instance->createParameterContextMenu(4711);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->getItemCount(), 0);
    EXPECT_EQ(menu->popup(1, 2), kResultOk);
    menu->release();
    instance->invokeClientParameterAction(4711, 3);
    EXPECT_EQ(answering->asked, 0);
    EXPECT_TRUE(texts().empty());
}

TEST_F(Vst3ContextMenuTest, APopupIsShownAtTheEditorsScreenPosition) {
    Vst::IContextMenu* menu = instance->createParameterContextMenu(5);
    ASSERT_NE(menu, nullptr);
    answering->batches.clear();
    EXPECT_EQ(menu->popup(10, 20), kResultOk);
    EXPECT_EQ(texts(), std::vector<std::string>{"ShowParameterContextMenuNotification(0, 10, 20)"});
    module.state->offersView = 1;
    module.state->viewWidth = 300;
    module.state->viewHeight = 200;
    instance->openGUI(0, false, String("Editor"), true, 100, 200, false, 0, 0, 1.0, 0, 0, 1280, 1024);
    ASSERT_NE(instance->getWindow(), nullptr);
    answering->batches.clear();
    EXPECT_EQ(menu->popup(10, 20), kResultOk);
    EXPECT_EQ(texts(), std::vector<std::string>{"ShowParameterContextMenuNotification(0, 110, 220)"});
    menu->release();
    instance->closeGUI();
}

TEST_F(Vst3ContextMenuTest, TheDebugActionsShowAndInvokeTheFirstParametersMenu) {
    instance->invokeDebugAction(String("show-first-param-context-menu"));
    EXPECT_EQ(texts(), (std::vector<std::string>{"CreateParameterContextMenuNotification(0)",
                                                 "ShowParameterContextMenuNotification(0, 0, 0)"}));
    answering->batches.clear();
    instance->invokeDebugAction(String("invoke-first-item-in-first-param-context-menu"));
    EXPECT_EQ(texts(), (std::vector<std::string>{"CreateParameterContextMenuNotification(0)",
                                                 "InvokeParameterMenuItemActionNotification(0,11)"}));
}

TEST_F(Vst3ContextMenuTest, AnEngineThatDoesNotAnswerGivesAnEmptyMenuAndItsLateAnswerIsDropped) {
    SmartPtr<ContextMenuInfo> items = answering->answer;
    answering->answer = nullptr;
    testing::internal::CaptureStderr();
    Vst::IContextMenu* menu = instance->createParameterContextMenu(5);
    std::string const errors = testing::internal::GetCapturedStderr();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->getItemCount(), 0);
    menu->release();
    EXPECT_EQ(errors,
              "PluginHost: no parameter context menu from the engine within 5 seconds; showing an empty menu\n");
    // The late answer arrives; the next menu has the engine's new answer, not the late one.
    SmartPtr<ContextMenuInfo> late(new ContextMenuInfo);
    late->addItem(new SeparatorContextMenuItemInfo());
    answering->proxy->createdContextMenu(1, late.get());
    answering->answer = items;
    menu = instance->createParameterContextMenu(5);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->getItemCount(), 6);
    menu->release();
}

TEST_F(Vst3ContextMenuTest, AMenuAskedForOnAnotherThreadIsBuiltOnTheMainThread) {
    Vst::IContextMenu* menu = nullptr;
    std::thread editor([&] {
        menu = instance->createParameterContextMenu(5);
        host->asyncExec([this] { host->shutdown(); });
    });
    host->run();
    editor.join();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->getItemCount(), 6);
    EXPECT_EQ(answering->asked, 1);
    menu->release();
}

TEST_F(Vst3ContextMenuTest, ThePluginsOwnItemRunsItsTargetAndAnEngineItemGoesToTheEngine) {
    int const from = module.state->lineCount;
    EXPECT_EQ(module.contextMenu(6), 7);
    EXPECT_EQ(module.lines(from), std::vector<std::string>{"menuTarget.executeMenuItem(7)"});
    EXPECT_EQ(texts(), (std::vector<std::string>{"CreateParameterContextMenuNotification(1)",
                                                 "InvokeParameterMenuItemActionNotification(1,11)"}));
}

} // namespace
