// Notifications: each kind's record (type byte and fields), its text and the listener handler it calls;
// batches with their instance id and count.
#include "src/main/cpp/plugin/PluginNotifications.h"
#include "src/main/cpp/plugin/test/PluginProtocolTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using base::core::SmartPtr;
using base::core::String;
using namespace plugin_protocol_test;

namespace {

// Records the handler each notification calls, with the values it carries.
class RecordingListener : public PluginHostNotificationListener {
public:
    void onUpdateAllParameters(UpdateAllParametersNotification*) override { seen += "all;"; }
    void onUpdateParameter(UpdateParameterNotification* n) override {
        seen += "parameter " + std::to_string(n->getListPosition()) + " " + std::to_string(n->getValue()) + ";";
    }
    void onBeginOrEndEditParameter(BeginOrEndEditParameterNotification* n) override {
        seen += std::string(n->isBegin() ? "begin " : "end ") + std::to_string(n->getListPosition()) + ";";
    }
    void onPluginWindowMoved(PluginWindowMovedNotification* n) override {
        seen += "moved " + std::to_string(n->getX()) + "," + std::to_string(n->getY()) + ";";
    }
    void onPluginWindowSized(PluginWindowSizedNotification* n) override {
        seen += "sized " + std::to_string(n->getWidth()) + "x" + std::to_string(n->getHeight()) +
                (n->wasResizedByUser() ? " user;" : ";");
    }
    void onPluginWindowClosed(PluginWindowClosedNotification*) override { seen += "closed;"; }
    void onPluginModified(PluginModifiedNotification*) override { seen += "modified;"; }
    void onRequestRestartProcessing(RequestRestartProcessingNotification*) override { seen += "restart;"; }
    void onPluginMisbehaving(PluginMisbehavingNotification* n) override {
        seen += "misbehaving " + n->getReason().getStdString() + ";";
    }
    void onBusNamesChanged(BusNamesChangedNotification* n) override {
        seen += "buses " + std::to_string(n->getInputs().size()) + " " + std::to_string(n->getOutputs().size()) + ";";
    }
    void onUpdateNotAutomatableParameter(UpdateNotAutomatableParameterValueNotification* n) override {
        seen += "not automatable " + std::to_string(n->getParameterIndex()) + " " + std::to_string(n->getValue()) + ";";
    }
    void onTransportPlayRequest(TransportPlayRequest*) override { seen += "play;"; }
    void onCreateParameterContextMenu(CreateParameterContextMenuNotification* n) override {
        seen += "create menu " + std::to_string(n->getListPosition()) + ";";
    }
    void onShowParameterContextMenu(ShowParameterContextMenuNotification* n) override {
        seen += "show menu " + std::to_string(n->getListPosition()) + " at " + std::to_string(n->getScreenX()) + "," +
                std::to_string(n->getScreenY()) + ";";
    }
    void onInvokeParameterMenuItem(InvokeParameterMenuItemActionNotification* n) override {
        seen += "invoke " + std::to_string(n->getListPosition()) + " " + std::to_string(n->getActionId()) + ";";
    }
    void onSetRemoteControls(SetRemoteControlsNotification* n) override {
        seen += "remote controls " + std::to_string(n->getRemoteControls()->getPages().size()) + ";";
    }
    void onSetSelectedRemoteControlsPageIndex(SetSelectedRemoteControlsPageIndexNotification* n) override {
        seen += "page " + std::to_string(n->getPageIndex()) + ";";
    }

    std::string seen;
};

struct NotificationCase {
    int type;
    std::function<PluginHostNotification*()> make;
    char const* bytes;
    char const* text;
    char const* handled;
};

std::vector<NotificationCase> const& notificationCases() {
    static std::vector<NotificationCase> const cases = {
        {0, [] { return new UpdateParameterNotification(4, 0.5); }, "00 04000000 000000000000E03F",
         "UpdateParameterNotification(4, 0.5)", "parameter 4 0.500000;"},
        {1,
         [] {
             return new UpdateAllParametersNotification(SmartPtr<PluginInstanceState>(new PluginInstanceState).get());
         },
         "01 00000000 00 00000000 00 00 00", "UpdateAllParameterNotification", "all;"},
        {2, [] { return new BeginOrEndEditParameterNotification(4, true); }, "02 04000000 01",
         "BeginParameterEditNotification(4)", "begin 4;"},
        {2, [] { return new BeginOrEndEditParameterNotification(4, false); }, "02 04000000 00", "EndParameterEdit(4)",
         "end 4;"},
        {3, [] { return new PluginWindowClosedNotification; }, "03", "PluginWindowClosedNotification", "closed;"},
        {4, [] { return new PluginWindowMovedNotification(10, -1); }, "04 0A000000 FFFFFFFF",
         "PluginWindowMovedNotification(10, -1)", "moved 10,-1;"},
        {5, [] { return new PluginWindowSizedNotification(300, 200, true); }, "05 2C010000 C8000000 01",
         "PluginWindowSizedNotification(300, 200, true)", "sized 300x200 user;"},
        {6, [] { return new PluginModifiedNotification; }, "06", "PluginModifiedNotification", "modified;"},
        {7, [] { return new RequestRestartProcessingNotification; }, "07", "RequestRestartProcessingNotification",
         "restart;"},
        {8, [] { return new PluginMisbehavingNotification(String("r")); }, "08 01000000 72", "PluginMisbehaving(r)",
         "misbehaving r;"},
        {9, [] { return new BusNamesChangedNotification({new RenamedBus(1, String("A"))}, {}); },
         "09 01000000 01000000 01000000 41 00000000", "BusNamesChangedNotification(1, 0)", "buses 1 0;"},
        // float32 here, float64 for the automatable parameters.
        {10, [] { return new UpdateNotAutomatableParameterValueNotification(5, 0.5f); }, "0A 05000000 0000003F",
         "UpdateNotAutomatableParameterValueNotification(5, 0.5)", "not automatable 5 0.500000;"},
        {11, [] { return new CreateParameterContextMenuNotification(4); }, "0B 04000000",
         "CreateParameterContextMenuNotification(4)", "create menu 4;"},
        {12, [] { return new ShowParameterContextMenuNotification(4, 100, 200); }, "0C 04000000 64000000 C8000000",
         "ShowParameterContextMenuNotification(4, 100, 200)", "show menu 4 at 100,200;"},
        {13, [] { return new InvokeParameterMenuItemActionNotification(3, 7); }, "0D 03000000 07000000",
         "InvokeParameterMenuItemActionNotification(3,7)", "invoke 3 7;"},
        {14, [] { return new SetRemoteControlsNotification(SmartPtr<RemoteControls>(new RemoteControls).get()); },
         "0E 00000000", "SetRemoteControlsNotification", "remote controls 0;"},
        {15, [] { return new SetSelectedRemoteControlsPageIndexNotification(2); }, "0F 02000000",
         "SetSelectedRemoteControlsPageIndexNotification(2)", "page 2;"},
        {16, [] { return new TransportPlayRequest; }, "10", "TransportPlayRequest()", "play;"},
    };
    return cases;
}

TEST(PluginNotificationsTest, EveryKindWritesItsRecordTextAndCallsItsHandler) {
    for (NotificationCase const& c : notificationCases()) {
        SCOPED_TRACE(c.text);
        SmartPtr<PluginHostNotification> notification(c.make());
        EXPECT_EQ(c.type, notification->getNotificationType());
        EXPECT_EQ(written([&](auto* out) { notification->write(out); }), norm(c.bytes));
        EXPECT_EQ(notification->asString().getStdString(), c.text);

        Bytes const data = hex(c.bytes);
        auto in = reading(data);
        SmartPtr<PluginHostNotification> read(readPluginHostNotification(in.get()));
        EXPECT_TRUE(in->isEndOfStream());
        EXPECT_EQ(read->asString().getStdString(), c.text);
        RecordingListener listener;
        read->notify(&listener);
        EXPECT_EQ(listener.seen, c.handled);
    }
}

TEST(PluginNotificationsTest, ABatchIsItsInstanceIdCountAndRecordsAndNotifiesInOrder) {
    SmartPtr<PluginNotifications> empty(new PluginNotifications(7, {}));
    EXPECT_EQ(written([&](auto* out) { empty->write(out); }), norm("07000000 00000000"));
    RecordingListener none;
    empty->notify(&none);
    EXPECT_EQ(none.seen, "");
    EXPECT_EQ(empty->asString().getStdString(), "");

    SmartPtr<PluginNotifications> two(new PluginNotifications(
        7, {new PluginModifiedNotification, new InvokeParameterMenuItemActionNotification(3, 7)}));
    std::string const bytes = "07000000 02000000 06 0D 03000000 07000000";
    EXPECT_EQ(written([&](auto* out) { two->write(out); }), norm(bytes));
    EXPECT_EQ(two->asString().getStdString(),
              "PluginModifiedNotification\nInvokeParameterMenuItemActionNotification(3,7)\n");
    Bytes const data = hex(bytes);
    SmartPtr<PluginNotifications> read(new PluginNotifications(reading(data).get()));
    EXPECT_EQ(7, read->getInstanceId());
    RecordingListener listener;
    read->notify(&listener);
    EXPECT_EQ(listener.seen, "modified;invoke 3 7;");
}

TEST(PluginNotificationsTest, AnUnknownTypeIsAnIOExceptionNotTheEndOfTheEngine) {
    for (char const* type : {"11", "FF"}) {
        Bytes const data = hex(type);
        try {
            SmartPtr<PluginHostNotification>(readPluginHostNotification(reading(data).get()));
            ADD_FAILURE() << type << " was read";
        } catch (base::core::IOException const& e) {
            EXPECT_EQ("Unknown notification type", e.getMessage().getStdString());
        }
    }
}

} // namespace
