// The requests and replies of the plug-in host protocol: each kind's record on the main pipe (type byte,
// the request id only where the answer is asynchronous, the body with the instance id first), its text,
// what the host side reads back, and the answers as the host frames them.
#include "src/main/cpp/plugin/PluginHostRequests.h"
#include "src/main/cpp/plugin/PluginException.h"
#include "src/main/cpp/plugin/PluginHostReplies.h"
#include "src/main/cpp/plugin/PluginNotifications.h"
#include "src/main/cpp/plugin/test/PluginProtocolTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using base::core::SmartPtr;
using base::core::String;
using namespace plugin_protocol_test;

namespace {

OpenGUIRequest::Window knownWindow() {
    OpenGUIRequest::Window w;
    w.parentWindowHandle = 0x0102030405060708;
    w.shouldActivate = true;
    w.windowTitle = String("T");
    w.isPositionKnown = true;
    w.x = 10;
    w.y = 20;
    w.isSizeKnown = true;
    w.width = 300;
    w.height = 200;
    w.displayScalingFactor = 1.5;
    w.displayWidth = 1920;
    w.displayHeight = 1080;
    return w;
}

SmartPtr<ContextMenuInfo> twoItemMenu() {
    SmartPtr<ContextMenuInfo> menu(new ContextMenuInfo);
    menu->addItem(new SeparatorContextMenuItemInfo);
    menu->addItem(new ActionContextMenuItemInfo(String("A"), true, 7));
    return menu;
}

struct RequestCase {
    int type;
    std::function<PluginHostRequest*()> make;
    char const* bytes;
    char const* text;
};

// Request id 9 where the kind is answered asynchronously; instance 3 unless the case says otherwise.
std::vector<RequestCase> const& requestCases() {
    static std::vector<RequestCase> const cases = {
        {0,
         [] {
             return new CreatePluginInstanceRequest(3, PluginApiType::Vst3, String("a.so"), String("42"), String(),
                                                    nullptr);
         },
         "00 09000000 03000000 01 04000000 612E736F 02000000 3432 00000000", "CreatePluginInstance(3, a.so, , 42)"},
        {1, [] { return new DestroyPluginInstanceRequest(3); }, "01 03000000", "DestroyPluginInstance(3)"},
        {2, [] { return new OpenGUIRequest(3, knownWindow()); },
         "02 03000000 0807060504030201 01 01000000 54 01 0A000000 14000000 01 2C010000 C8000000"
         "000000000000F83F 00000000 00000000 80070000 38040000",
         "OpenGUI(3, 72623859790382856, true, T, true, 10, 20, true, 300, 200, 1.5, 0, 0, 1920, 1080)"},
        {3, [] { return new CloseGUIRequest(3); }, "03 03000000", "CloseGUI(3)"},
        {4, [] { return new LoadPresetRequest(3, String("p")); }, "04 09000000 03000000 01000000 70",
         "LoadPreset(3, p)"},
        {5, [] { return new SavePresetRequest(3, String("p")); }, "05 09000000 03000000 01000000 70",
         "SavePreset(3, p)"},
        {6, [] { return new SetCurrentProgramRequest(3, 2); }, "06 03000000 02000000", "SetCurrentProgram(3, 2)"},
        {7, [] { return new ComputeParameterTextFromNormalizedValueRequest(1, 5, 1.0); },
         "07 09000000 01000000 05000000 000000000000F03F", "ComputeParameterTextFromNormalizedValue(1, 5, 1.0)"},
        {7, [] { return new ComputeParameterTextFromNormalizedValueRequest(1, 5, 0.25); },
         "07 09000000 01000000 05000000 000000000000D03F", "ComputeParameterTextFromNormalizedValue(1, 5, 0.25)"},
        {8, [] { return new ComputeParameterNormalizedValueFromTextRequest(3, 5, String("x")); },
         "08 09000000 03000000 05000000 01000000 78", "ComputeParameterNormalizedValueFromText(3, 5, x)"},
        {9, [] { return new SetAudioInputBusActiveStateRequest(3, 1, true); }, "09 03000000 01000000 01",
         "SetAudioInputBusActiveState(3, 1, true)"},
        {10, [] { return new ShowAllGUIsRequest; }, "0A", "ShowAllGUIs"},
        {11, [] { return new HideAllGUIsRequest; }, "0B", "HideAllGUIs"},
        {12, [] { return new ActivateAppGUIRequest; }, "0C", "ActivateAppGUI("},
        {13, [] { return new DeactivateAppGUIRequest; }, "0D", "DeactivateAppGUI("},
        {14, [] { return new ShutdownRequest; }, "0E", "Shutdown("},
        {15, [] { return new PingRequest; }, "0F", "Ping("},
        {16, [] { return new SetWindowTitleRequest(3, String("T")); }, "10 03000000 01000000 54",
         "SetWindowTitle(3, T)"},
        {17, [] { return new UpdateTrackInfoRequest(3, String("B"), 0xFF0000, 2, String("u")); },
         "11 03000000 01000000 42 0000FF00 02000000 01000000 75", "UpdateTrackInfo(3, B, 16711680, 2, u)"},
        {18, [] { return new ReadyToRestartProcessingRequest(3); }, "12 09000000 03000000",
         "ReadyToRestartProcessing(3)"},
        {19, [] { return new UnloadPluginRequest(3); }, "13 09000000 03000000", "UnloadPlugin(3)"},
        {20, [] { return new UpdateHardwareChannelMappingRequest(3, 1, 2); }, "14 03000000 01000000 02000000",
         "UpdateHardwareChannelMapping(1, 2)"},
        {21, [] { return new CreatedContextMenuRequest(3, twoItemMenu().get()); },
         "15 03000000 02000000 02000000 00000000 01000000 41 01 07000000", "CreatedContextMenuRequest"},
        {22, [] { return new InvokeDebugActionPluginRequest(3, String("d")); }, "16 03000000 01000000 64",
         "InvokeDebugAction(3, d)"},
    };
    return cases;
}

TEST(PluginHostRequestsTest, EveryKindWritesItsRecordAndTextAndReadsBackOnTheHostSide) {
    SmartPtr<SilentProxyHandler> handler(new SilentProxyHandler);
    for (RequestCase const& c : requestCases()) {
        SCOPED_TRACE(c.text);
        SmartPtr<PluginHostRequest> request(c.make());
        EXPECT_EQ(c.type, request->getType());
        if (request->hasAsyncReply())
            request->setRequestId(9);
        EXPECT_EQ(written([&](auto* out) { writePluginHostRequest(out, request.get()); }), norm(c.bytes));
        EXPECT_EQ(request->asString().getStdString(), c.text);

        Bytes const data = hex(c.bytes);
        auto in = reading(data);
        SmartPtr<PluginHostRequest> read = readPluginHostRequest(handler.get(), in.get());
        EXPECT_TRUE(in->isEndOfStream());
        EXPECT_EQ(handler.get(), read->getHandler());
        EXPECT_EQ(request->hasAsyncReply() ? 9 : -1, read->getRequestId());
        EXPECT_EQ(read->asString().getStdString(), c.text);
        EXPECT_EQ(written([&](auto* out) { writePluginHostRequest(out, read.get()); }), norm(c.bytes));
    }
}

TEST(PluginHostRequestsTest, OnlyTheSevenAsynchronousKindsCarryARequestId) {
    std::vector<int> asynchronous;
    for (RequestCase const& c : requestCases()) {
        SmartPtr<PluginHostRequest> request(c.make());
        if (request->hasAsyncReply() && (asynchronous.empty() || asynchronous.back() != c.type))
            asynchronous.push_back(c.type);
    }
    EXPECT_EQ((std::vector<int>{0, 4, 5, 7, 8, 18, 19}), asynchronous);
}

TEST(PluginHostRequestsTest, InstanceRequestsAndTheCreateRequestAddressTheirInstance) {
    for (RequestCase const& c : requestCases()) {
        SmartPtr<PluginHostRequest> request(c.make());
        bool const hostWide = c.type >= 10 && c.type <= 15;
        EXPECT_EQ(!hostWide, request->isForPluginInstance(c.type == 7 ? 1 : 3)) << c.text;
        EXPECT_FALSE(request->isForPluginInstance(4)) << c.text;
    }
    struct Case {
        SmartPtr<PluginInstanceRequest> request;
        bool destroys;
        bool processesStateChanges;
    } const cases[] = {
        {new DestroyPluginInstanceRequest(1), true, true},
        {new UnloadPluginRequest(1), true, true},
        {new ReadyToRestartProcessingRequest(1), false, false},
        {new SetWindowTitleRequest(1), false, true},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(c.destroys, c.request->destroysPluginInstance()) << c.request->asString().getStdString();
        EXPECT_EQ(c.processesStateChanges, c.request->processesStateChangesBeforeReply());
    }
}

TEST(PluginHostRequestsTest, AWindowWithoutPositionOrSizeLeavesThemOutAndReadsAsDefaults) {
    OpenGUIRequest::Window window = knownWindow();
    window.isPositionKnown = false;
    window.isSizeKnown = false;
    SmartPtr<OpenGUIRequest> request(new OpenGUIRequest(3, window));
    std::string const bytes = "02 03000000 0807060504030201 01 01000000 54 00 00"
                              "000000000000F83F 00000000 00000000 80070000 38040000";
    EXPECT_EQ(written([&](auto* out) { writePluginHostRequest(out, request.get()); }), norm(bytes));
    Bytes const data = hex(bytes);
    SmartPtr<SilentProxyHandler> handler(new SilentProxyHandler);
    SmartPtr<PluginHostRequest> read = readPluginHostRequest(handler.get(), reading(data).get());
    auto const& w = static_cast<OpenGUIRequest*>(read.get())->getWindow();
    EXPECT_EQ(0, w.x);
    EXPECT_EQ(0, w.y);
    EXPECT_EQ(-1, w.width);
    EXPECT_EQ(-1, w.height);
    EXPECT_EQ(1920, w.displayWidth);
}

TEST(PluginHostRequestsTest, AnUnknownTypeByteIsAnIOException) {
    SmartPtr<SilentProxyHandler> handler(new SilentProxyHandler);
    Bytes const data = hex("17");
    try {
        readPluginHostRequest(handler.get(), reading(data).get());
        FAIL() << "type 23 was read";
    } catch (base::core::IOException const& e) {
        EXPECT_EQ("Unknown request type 23", e.getMessage().getStdString());
    }
}

TEST(PluginHostRequestsTest, PingIsAnsweredOnTheMainPipeAndAFalseSuccessByteRaisesThePluginError) {
    SmartPtr<PingRequest> ping(new PingRequest);
    EXPECT_EQ(written([&](auto* out) { writePluginHostVoidReply(out, ping.get()); }), "01");
    Bytes const ok = hex("01");
    auto in = reading(ok);
    EXPECT_EQ(nullptr, readPluginHostSyncReply(in.get(), ping.get()).get());
    EXPECT_TRUE(in->isEndOfStream());

    EXPECT_EQ(written([&](auto* out) { writePluginHostErrorMessage(out, ping.get(), String("bad")); }),
              norm("00 03000000 626164"));
    Bytes const failed = hex("00 03000000 626164");
    try {
        readPluginHostSyncReply(reading(failed).get(), ping.get());
        FAIL() << "no exception";
    } catch (PluginException const& e) {
        EXPECT_EQ("bad", e.getMessage().getStdString());
    }
}

SmartPtr<PluginIOState> emptyIO() {
    return SmartPtr<PluginIOState>(new PluginIOState);
}

constexpr char const* EMPTY_IO = "00000000 00000000 00 00 00000000";
constexpr char const* EMPTY_STATE = "00000000 00 00000000 00 00 00";

TEST(PluginHostRequestsTest, RepliesFollowTheRequestIdAndSuccessByteAndTakeTheRestFromTheirRequest) {
    struct Case {
        char const* what;
        SmartPtr<PluginHostRequest> request;
        SmartPtr<PluginHostReply> reply;
        std::string bytes;
        char const* text;
    } const cases[] = {
        {"load preset", new LoadPresetRequest(3, String("p")), new LoadPresetReply(3, String("p")), "09000000 01",
         "LoadPresetReply"},
        {"save preset", new SavePresetRequest(3, String("p")), new SavePresetReply(3, String("p")), "09000000 01",
         "SavePresetReply"},
        {"unloaded", new UnloadPluginRequest(3), new PluginUnloadedReply(3), "09000000 01", "PluginUnloaded"},
        {"restart without state", new ReadyToRestartProcessingRequest(3),
         new ReadyToRestartProcessingReply(3, nullptr, emptyIO().get()), std::string("09000000 01 00") + EMPTY_IO,
         "ReadyToRestartProcessing"},
        {"restart with state", new ReadyToRestartProcessingRequest(3),
         new ReadyToRestartProcessingReply(3, SmartPtr<PluginInstanceState>(new PluginInstanceState).get(),
                                           emptyIO().get()),
         std::string("09000000 01 01") + EMPTY_STATE + EMPTY_IO, "ReadyToRestartProcessing"},
        {"created",
         new CreatePluginInstanceRequest(3, PluginApiType::Vst2, String("a.so"), String("1"), String(), nullptr),
         new CreatePluginInstanceReply(3, 64, true, SmartPtr<PluginInstanceState>(new PluginInstanceState).get(),
                                       emptyIO().get()),
         std::string("09000000 01 03000000 40000000 01") + EMPTY_STATE + EMPTY_IO, "CreatePluginInstanceReply"},
        {"text", new ComputeParameterTextFromNormalizedValueRequest(1, 5, 0.5),
         new ComputeParameterTextFromNormalizedValueReply(1, 5, 2, 7, String("ab")),
         "09000000 01 05000000 02000000 07000000 02000000 6162",
         "ComputeParameterTextFromNormalizedValue(1, 5, 2, 7, ab)"},
        {"value", new ComputeParameterNormalizedValueFromTextRequest(1, 5, String("ab")),
         new ComputeParameterNormalizedValueFromTextReply(1, 5, 2, 7, 0.5),
         "09000000 01 05000000 02000000 07000000 000000000000E03F",
         "ComputeParameterNormalizedValueFromText(1, 5, 2, 7, 0.5)"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        c.request->setRequestId(9);
        EXPECT_EQ(written([&](auto* out) { writePluginHostReply(out, c.request.get(), c.reply.get()); }),
                  norm(c.bytes));
        EXPECT_EQ(c.reply->asString().getStdString(), c.text);
        // The engine reads the body after the id and the success byte with the request's reader.
        Bytes const data = hex(c.bytes);
        auto in = reading(data);
        EXPECT_EQ(9, in->readInt32());
        EXPECT_TRUE(in->readBool());
        SmartPtr<PluginHostReply> read(c.request->readReply(in.get()));
        EXPECT_TRUE(in->isEndOfStream());
        EXPECT_EQ(c.reply->getType(), read->getType());
        EXPECT_EQ(c.reply->getInstanceId(), read->getInstanceId());
        EXPECT_EQ(read->asString().getStdString(), c.text);
    }
}

TEST(PluginHostRequestsTest, TheHostFramesVoidRepliesErrorsAndBatchesForTheEngine) {
    SmartPtr<LoadPresetRequest> load(new LoadPresetRequest(3, String("p")));
    load->setRequestId(9);
    EXPECT_EQ(written([&](auto* out) { writePluginHostVoidReply(out, load.get()); }), norm("09000000 01"));
    EXPECT_EQ(written([&](auto* out) { writePluginHostErrorMessage(out, load.get(), String("no")); }),
              norm("09000000 00 02000000 6E6F"));
    SmartPtr<PluginNotifications> batch(new PluginNotifications(7, {}));
    EXPECT_EQ(written([&](auto* out) { writePluginNotificationsBatch(out, batch.get()); }),
              norm("00000000 07000000 00000000"));
}

} // namespace
