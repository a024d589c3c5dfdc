// The VST 3 host context against our logging test module, called through the plain tables the module
// sees: the host application, the faces it hands out, the component handlers, the frame, the
// remote-controls listener, transport play and the run loop, also after the instance has detached.
#include "src/main/cpp/plugin/test/Vst3TestSupport.h"

#include "base/test/HangBound.h"
#include "src/main/cpp/vst3/Vst3AttributeList.h"
#include "src/main/cpp/vst3/Vst3Host.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

using base::core::String;
using plugin_host_test::SEPARATE_CLASS;
using namespace Steinberg;

namespace {

// Slots of the component handler's table after FUnknown's.
constexpr int BEGIN_EDIT = 3;
constexpr int PERFORM_EDIT = 4;
constexpr int END_EDIT = 5;
constexpr int RESTART_COMPONENT = 6;
constexpr int SET_DIRTY = 3;
constexpr int RESIZE_VIEW = 3;

class Vst3HostContextTest : public plugin_host_test::Vst3HostTest {
protected:
    void SetUp() override {
        Vst3HostTest::SetUp();
        instance = create(SEPARATE_CLASS);
        ASSERT_NE(instance, nullptr);
        vstHost = instance->getHost();
    }

    // A face of the host, as the plug-in gets it (released at the end of the test).
    void* face(FUID const& iid) {
        void* object = nullptr;
        EXPECT_EQ(module.hostQuery(iid.data(), &object), kResultOk);
        faces.push_back(object);
        return object;
    }
    void TearDown() override {
        for (void* object : faces)
            module.call(object, 2);
        Vst3HostTest::TearDown();
    }

    Vst3PluginInstance* instance = nullptr;
    Vst3Host* vstHost = nullptr;
    std::vector<void*> faces;
};

TEST_F(Vst3HostContextTest, TheHostApplicationNamesItselfAndMakesMessagesAndAttributeLists) {
    char16_t name[128];
    for (char16_t& unit : name)
        unit = 0xFFFF;
    EXPECT_EQ(module.hostGetName(name), kResultOk);
    EXPECT_EQ(std::u16string(name), u"Quenda Studio");
    EXPECT_EQ(name[14], 0xFFFF);
    EXPECT_EQ(vstHost->getName(nullptr), kResultOk);

    struct Case {
        FUID const* cid;
        FUID const* iid;
        tresult result;
    } const cases[] = {
        {&Vst::IMessage_iid, &Vst::IMessage_iid, kResultOk},
        {&Vst::IAttributeList_iid, &Vst::IAttributeList_iid, kResultOk},
        {&Vst::IMessage_iid, &Vst::IAttributeList_iid, kResultFalse},
        {&Vst::IAttributeList_iid, &Vst::IMessage_iid, kResultFalse},
        {&Vst::IComponent_iid, &Vst::IComponent_iid, kResultFalse},
    };
    for (Case const& c : cases) {
        void* object = reinterpret_cast<void*>(1);
        EXPECT_EQ(module.hostCreateInstance(c.cid->data(), c.iid->data(), &object), c.result);
        if (c.result == kResultOk) {
            ASSERT_NE(object, nullptr);
            // The object carries exactly the reference it hands over.
            EXPECT_EQ(module.call(object, 2), 0);
        } else {
            EXPECT_EQ(object, nullptr);
        }
    }
}

TEST_F(Vst3HostContextTest, EachIdentifierGivesItsFaceAndTransportControlIsNeverHandedOut) {
    struct Case {
        FUID const* iid;
        void* expected;
    } const cases[] = {
        {&FUnknown_iid, vstHost->getFUnknown()},
        {&Vst::IHostApplication_iid, vstHost->getHostApplication()},
        {&Vst::IComponentHandler_iid, vstHost->getComponentHandler()},
        {&Vst::IComponentHandler2_iid, static_cast<Vst::IComponentHandler2*>(vstHost)},
        {&Vst::IComponentHandler3_iid, static_cast<Vst::IComponentHandler3*>(vstHost)},
        {&IPlugFrame_iid, vstHost->getPlugFrame()},
        {&Quenda::Vst3::IRemoteControlsListener_iid, static_cast<Quenda::Vst3::IRemoteControlsListener*>(vstHost)},
        {&Linux::IRunLoop_iid, static_cast<Linux::IRunLoop*>(vstHost)},
    };
    uint32 const references = vstHost->getReferenceCount();
    for (Case const& c : cases) {
        void* object = nullptr;
        EXPECT_EQ(module.hostQuery(c.iid->data(), &object), kResultOk) << c.iid->toString();
        EXPECT_EQ(object, c.expected) << c.iid->toString();
        EXPECT_EQ(vstHost->getReferenceCount(), references + 1);
        module.call(object, 2);
    }
    // No known identifier reaches the transport control, and the others answer nothing.
    int count = 0;
    vst3::InterfaceId const* ids = vst3::getInterfaceIds(count);
    int answered = 0;
    for (int i = 1; i < count; ++i) {
        void* object = nullptr;
        tresult result = module.hostQuery(ids[i].id->data(), &object);
        EXPECT_NE(object, static_cast<void*>(vstHost->getTransportControl())) << ids[i].name;
        if (result == kResultOk) {
            ++answered;
            module.call(object, 2);
        } else {
            EXPECT_EQ(result, kNoInterface) << ids[i].name;
            EXPECT_EQ(object, nullptr);
        }
    }
    // The eight faces, and the attribute list for this program's own identifier object.
    EXPECT_EQ(answered, 9);
    EXPECT_EQ(vstHost->getReferenceCount(), references);

    // The system's own road to the host's attribute list: the identifier object itself, not a copy.
    void* list = nullptr;
    EXPECT_EQ(vstHost->queryInterface(Vst::IAttributeList_iid.data(), &list), kResultOk);
    EXPECT_EQ(list, static_cast<Vst::IAttributeList*>(vstHost->getAttributeList()));
    static_cast<Vst::IAttributeList*>(list)->release();
    FUID const copy = Vst::IAttributeList_iid;
    EXPECT_EQ(vstHost->queryInterface(copy.data(), &list), kNoInterface);
}

TEST_F(Vst3HostContextTest, EditsAreCheckedForRangeThreadAndParameterId) {
    instance->addParameter(instance->createParameter(0, 5));
    void* handler = face(Vst::IComponentHandler_iid);
    struct Case {
        int slot;
        uint32 id;
        double value;
        tresult result;
        char const* error;
    } const cases[] = {
        {PERFORM_EDIT, 5, 1.0000001, kInvalidArgument, ""},
        {PERFORM_EDIT, 5, -0.0000001, kInvalidArgument, ""},
        {PERFORM_EDIT, 5, std::nan(""), kInvalidArgument, ""},
        {BEGIN_EDIT, 5, 0.0, kResultOk, ""},
        {PERFORM_EDIT, 5, 1.0, kResultOk, ""},
        {PERFORM_EDIT, 5, 0.0, kResultOk, ""},
        {END_EDIT, 5, 0.0, kResultOk, ""},
        {BEGIN_EDIT, 77, 0.0, kInvalidArgument, "Received invalid parameter ID: 77\n"},
        {PERFORM_EDIT, 77, 0.5, kInvalidArgument, "Received invalid parameter ID: 77\n"},
        {END_EDIT, 77, 0.0, kInvalidArgument, "Received invalid parameter ID: 77\n"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(c.slot) + " " + std::to_string(c.id) + " " + std::to_string(c.value));
        testing::internal::CaptureStderr();
        tresult result = c.slot == PERFORM_EDIT ? module.callU32Double(handler, c.slot, c.id, c.value)
                                                : module.callU32(handler, c.slot, c.id);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.error);
        EXPECT_EQ(result, c.result);
    }
    char const* const names[] = {"beginEdit", "performEdit", "endEdit"};
    for (int slot = BEGIN_EDIT; slot <= END_EDIT; ++slot) {
        testing::internal::CaptureStderr();
        tresult result = kResultOk;
        std::thread other([&] {
            result =
                slot == PERFORM_EDIT ? module.callU32Double(handler, slot, 5, 0.5) : module.callU32(handler, slot, 5);
        });
        other.join();
        EXPECT_EQ(result, kInternalError);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string("error: IComponentHandler::") +
                                                              names[slot - BEGIN_EDIT] +
                                                              "() must be called from the main thread!\n");
    }
}

TEST_F(Vst3HostContextTest, RestartFlagsMarkTheirChanges) {
    using P = PluginInstance;
    int32 const all = P::PARAMETER_LIST_CHANGE | P::PARAMETER_VALUES_CHANGE | P::IO_BUSES_CHANGE |
                      P::IO_BUS_NAMES_CHANGE | P::LATENCY_CHANGE;
    struct Case {
        int32 flags;
        int32 marks;
    } const cases[] = {
        {Vst::kLatencyChanged, P::LATENCY_CHANGE},
        {Vst::kReloadComponent, all},
        {Vst::kIoChanged, P::IO_BUSES_CHANGE},
        {Vst::kIoTitlesChanged, P::IO_BUS_NAMES_CHANGE},
        {Vst::kParamValuesChanged, P::PARAMETER_VALUES_CHANGE},
        {Vst::kParamTitlesChanged, P::PARAMETER_VALUES_CHANGE},
        {Vst::kMidiCCAssignmentChanged, P::PARAMETER_LIST_CHANGE},
        {Vst::kNoteExpressionChanged | Vst::kPrefetchableSupportChanged | Vst::kRoutingInfoChanged |
             Vst::kKeyswitchChanged,
         0},
    };
    int id = 10;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.flags);
        Vst3PluginInstance* fresh = create(SEPARATE_CLASS, id++);
        ASSERT_EQ(fresh->getPendingChanges(), 0);
        void* object = nullptr;
        ASSERT_EQ(fresh->getHost()->queryInterface(Vst::IComponentHandler_iid.data(), &object), kResultOk);
        EXPECT_EQ(module.callU32(object, RESTART_COMPONENT, static_cast<uint32_t>(c.flags)), kResultOk);
        EXPECT_EQ(fresh->getPendingChanges(), c.marks);
        fresh->getHost()->beforeDeleteInstance();
        EXPECT_EQ(module.callU32(object, RESTART_COMPONENT, static_cast<uint32_t>(c.flags)), kResultFalse);
        module.call(object, 2);
    }
}

TEST_F(Vst3HostContextTest, DirtyAndTransportPlayEachSendOneNotification) {
    instance->afterSendingCreatePluginInstanceReply();
    instance->flushNotifications();
    size_t const before = handler->texts().size();
    void* handler2 = face(Vst::IComponentHandler2_iid);
    EXPECT_EQ(module.callU32(handler2, SET_DIRTY, 0), kResultOk);
    EXPECT_EQ(module.call(handler2, 4 + 1), kResultOk); // startGroupEdit
    EXPECT_EQ(module.call(handler2, 4 + 2), kResultOk); // finishGroupEdit
    vstHost->transportPlay();
    EXPECT_EQ(vstHost->requestOpenEditor("editor"), kResultFalse);
    EXPECT_EQ(vstHost->createContextMenu(nullptr, nullptr), nullptr);
    instance->flushNotifications();
    std::vector<std::string> const texts = handler->texts();
    EXPECT_EQ(std::vector<std::string>(texts.begin() + static_cast<long>(before), texts.end()),
              (std::vector<std::string>{"PluginModifiedNotification", "TransportPlayRequest()"}));
}

TEST_F(Vst3HostContextTest, ResizeViewChecksTheViewAndTheSizeAndCallsThePluginWithoutTheLock) {
    module.state->offersView = 1;
    module.state->lineCount = 0;
    IPlugView* view = instance->getPluginView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(module.lines(), (std::vector<std::string>{"controller.createView(editor)", "view.setFrame(frame)",
                                                        "view.queryInterface(IPlugViewContentScaleSupport) -> none",
                                                        "view.queryInterface(IPlugViewContentScaleSupport) -> none"}));
    void* frame = module.state->plugFrame;
    ASSERT_EQ(frame, static_cast<void*>(vstHost->getPlugFrame()));
    ViewRect foreignView{};
    struct Case {
        void* view;
        ViewRect rect;
        tresult result;
    } const cases[] = {
        {view, {0, 0, 9, 100}, kInvalidArgument},      {view, {5, 5, 15, 16006}, kInvalidArgument},
        {view, {0, 0, 16001, 100}, kInvalidArgument},  {&foreignView, {0, 0, 300, 200}, kInvalidArgument},
        {nullptr, {0, 0, 300, 200}, kInvalidArgument}, {view, {10, 20, 310, 220}, kResultOk},
        {view, {0, 0, 10, 16000}, kResultOk},
    };
    for (Case const& c : cases) {
        module.state->lineCount = 0;
        ViewRect rect = c.rect;
        EXPECT_EQ(module.callPointers(frame, RESIZE_VIEW, c.view, &rect), c.result);
        if (c.result == kResultOk) {
            EXPECT_EQ(module.lines(), std::vector<std::string>{"view.onSize(0, 0, " + std::to_string(rect.getWidth()) +
                                                               ", " + std::to_string(rect.getHeight()) + ")"});
        } else {
            EXPECT_TRUE(module.lines().empty());
        }
    }
    // The view answers its new size by asking for another one: no lock is held while it is called.
    module.state->resizeAgainInOnSize = 1;
    module.state->lineCount = 0;
    ViewRect rect{0, 0, 300, 200};
    EXPECT_EQ(module.callPointers(frame, RESIZE_VIEW, view, &rect), kResultOk);
    EXPECT_EQ(module.lines(), (std::vector<std::string>{"view.onSize(0, 0, 300, 200)", "view.onSize(0, 0, 400, 300)",
                                                        "view.resizeView again -> 0"}));

    vstHost->beforeDeleteInstance();
    EXPECT_EQ(module.callPointers(frame, RESIZE_VIEW, view, &rect), kResultOk);
}

// A handler that counts its references and calls.
class CountingTimer : public Linux::ITimerHandler {
public:
    tresult queryInterface(TUID const, void** object) override {
        *object = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return ++references; }
    uint32 release() override { return --references; }
    void onTimer() override { ++calls; }
    std::atomic<uint32> references{1};
    std::atomic<int> calls{0};
};

TEST_F(Vst3HostContextTest, TheRunLoopRegistersTimersOnlyWhileTheInstanceIsAttached) {
    CountingTimer timer;
    CountingTimer other;
    EXPECT_EQ(vstHost->registerTimer(&timer, 5), kResultOk);
    EXPECT_EQ(timer.references, 2u);
    testing::internal::CaptureStderr();
    EXPECT_EQ(vstHost->registerTimer(&timer, 5), kInvalidArgument);
    EXPECT_EQ(vstHost->registerTimer(nullptr, 5), kInvalidArgument);
    EXPECT_EQ(vstHost->unregisterTimer(&other), kInvalidArgument);
    std::string const errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("warning: IRunLoop::registerTimer() was called twice for the same timer handler object"),
              std::string::npos);
    EXPECT_NE(errors.find("warning: IRunLoop::unregisterTimer() was called with an an unknown timer handler"),
              std::string::npos);
    EXPECT_EQ(instance->getRegisteredTimerCount(), 1u);
    // The timer fires on the host's loop.
    for (auto const deadline = testsupport::hangDeadline();
         timer.calls == 0 && std::chrono::steady_clock::now() < deadline;)
        host->epoll().wait(20);
    EXPECT_GT(timer.calls, 0);
    EXPECT_EQ(vstHost->unregisterTimer(&timer), kResultOk);
    EXPECT_EQ(timer.references, 1u);
    EXPECT_EQ(vstHost->registerTimer(&other, 1000), kResultOk);

    vstHost->beforeDeleteInstance();
    EXPECT_EQ(vstHost->registerTimer(&timer, 5), kResultOk);
    EXPECT_EQ(vstHost->unregisterTimer(&other), kResultOk);
    EXPECT_EQ(instance->getRegisteredTimerCount(), 1u);
    EXPECT_EQ(timer.references, 1u);
    EXPECT_FALSE(vstHost->isMainThread());
    instance->clearEventHandlers();
    EXPECT_EQ(other.references, 1u);
}

TEST_F(Vst3HostContextTest, RemoteControlsAreForwardedToTheInstancesBuilder) {
    instance->afterSendingCreatePluginInstanceReply();
    auto* listener =
        static_cast<Quenda::Vst3::IRemoteControlsListener*>(face(Quenda::Vst3::IRemoteControlsListener_iid));
    // A control before any description starts one with a page named "".
    listener->addRemoteControl(0, 5);
    listener->setRemoteControlName("Cutoff");
    listener->endRemoteControls();
    instance->flushNotifications();
    std::vector<std::string> const texts = handler->texts();
    bool sent = false;
    for (std::string const& text : texts)
        sent = sent || text.find("RemoteControls") != std::string::npos;
    EXPECT_TRUE(sent);
}

} // namespace
