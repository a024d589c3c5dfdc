// The host proxy base through a subclass that writes every request as the host-process proxy would and
// keeps the asynchronous ones in the connection's tables: instance numbering, the order of cancel and
// destroy, the window size bounds and the synchronous ping.
#include "src/main/cpp/plugin/PluginHostProxy.h"
#include "src/main/cpp/plugin/PluginException.h"
#include "src/main/cpp/plugin/PluginHostAsyncReplies.h"
#include "src/main/cpp/plugin/test/PluginProtocolTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using base::core::SmartPtr;
using base::core::String;
using namespace plugin_protocol_test;

namespace {

using Journal = std::vector<std::string>;

class RecordingProxy : public PluginHostProxy {
public:
    explicit RecordingProxy(Journal* journal) : mJournal(journal) { setHandler(new SilentProxyHandler); }

    SmartPtr<PluginHostReply> sendRequest(PluginHostRequest* request, PluginHostAsyncReplyHandler* handler) override {
        EXPECT_EQ(getHandler(), request->getHandler());
        EXPECT_EQ(-1, request->getRequestId());
        if (request->hasAsyncReply())
            tables->addPendingRequest(request, handler);
        mJournal->push_back("sent " + request->asString().getStdString());
        records.push_back(written([&](auto* out) { writePluginHostRequest(out, request); }));
        if (request->hasReply() && !request->isReplyAsync())
            return readPluginHostSyncReply(reading(mainPipeAnswer).get(), request);
        return nullptr;
    }
    void cancelAsyncReplies(int32_t instanceId) override {
        mJournal->push_back("cancel " + std::to_string(instanceId));
        tables->cancelAsyncReplies(instanceId);
    }

    SmartPtr<PluginHostAsyncReplyTables> tables{new PluginHostAsyncReplyTables};
    std::vector<std::string> records;
    Bytes mainPipeAnswer = hex("01");

private:
    Journal* mJournal;
};

class JournalingReplyHandler : public PluginHostAsyncReplyHandler {
public:
    JournalingReplyHandler(Journal* journal, char const* name) : mJournal(journal), mName(name) {}
    void replyCanceled() override { mJournal->push_back(mName + " canceled"); }
    void handleReply(PluginHostReply*) override { mJournal->push_back(mName + " reply"); }
    void handleError(String const&) override { mJournal->push_back(mName + " error"); }

private:
    Journal* mJournal;
    std::string mName;
};

class NoNotifications : public PluginNotificationsHandler {
public:
    void handleNotifications(PluginNotifications*) override {}
};

class PluginHostProxyTest : public testing::Test {
protected:
    int32_t create(RecordingProxy& on, char const* handlerName = "create") {
        return on.createPluginInstance(PluginApiType::Vst3, String("a.so"), String("42"), String(),
                                       new JournalingReplyHandler(&journal, handlerName), new NoNotifications);
    }

    Journal journal;
    SmartPtr<RecordingProxy> proxy{new RecordingProxy(&journal)};
};

TEST_F(PluginHostProxyTest, InstancesAreNumberedFromOnePerProxyWhateverHappensToThem) {
    EXPECT_EQ(1, create(*proxy));
    proxy->destroyPluginInstance(1);
    EXPECT_EQ(2, create(*proxy));
    SmartPtr<RecordingProxy> other(new RecordingProxy(&journal));
    EXPECT_EQ(1, create(*other));
    EXPECT_EQ(proxy->records.back(), norm("00 02000000 02000000 01 04000000 612E736F 02000000 3432 00000000"));
}

TEST_F(PluginHostProxyTest, DestroyingCancelsTheInstancesPendingRepliesBeforeTheDestroyGoesOut) {
    int32_t const id = create(*proxy);
    proxy->loadPreset(id, String("p"), new JournalingReplyHandler(&journal, "preset"));
    create(*proxy, "other");
    journal.clear();
    proxy->destroyPluginInstance(id);
    EXPECT_EQ(journal, (Journal{"cancel 1", "create canceled", "preset canceled", "sent DestroyPluginInstance(1)"}));
    // Both cancelled answers stay pending until read; the other instance's create is untouched.
    EXPECT_EQ(3u, proxy->tables->getPendingCount());
}

TEST_F(PluginHostProxyTest, ANegativeIdKeepsTheNotificationHandlers) {
    proxy->tables->registerNotificationsHandler(1, new NoNotifications);
    proxy->cancelAsyncReplies(-1);
    EXPECT_TRUE(proxy->tables->findNotificationsHandler(1));
    proxy->cancelAsyncReplies(1);
    EXPECT_FALSE(proxy->tables->findNotificationsHandler(1));
}

TEST_F(PluginHostProxyTest, RequestsCarryTheProxysHandlerAndTheirArgumentsInOrder) {
    proxy->updateTrackInfo(3, String("B"), 0xFF0000, 2, String("u"));
    proxy->updateHardwareChannelMapping(3, 1, 2);
    proxy->computeParameterTextFromNormalizedValue(1, 5, 0.25, new JournalingReplyHandler(&journal, "text"));
    proxy->showAllGUIs();
    EXPECT_EQ(journal, (Journal{"sent UpdateTrackInfo(3, B, 16711680, 2, u)", "sent UpdateHardwareChannelMapping(1, 2)",
                                "sent ComputeParameterTextFromNormalizedValue(1, 5, 0.25)", "sent ShowAllGUIs"}));
    EXPECT_EQ(proxy->records[2], norm("07 01000000 01000000 05000000 000000000000D03F"));
}

TEST_F(PluginHostProxyTest, AWindowSizeOutsideTenTo16000GoesOutAsUnknown) {
    struct Case {
        int32_t width;
        int32_t height;
        bool sent;
    } const cases[] = {
        {9, 200, false}, {16001, 200, false}, {300, 9, false}, {10, 16000, true}, {300, 200, true},
    };
    for (Case const& c : cases) {
        proxy->openGUI(3, 5, false, String(), false, 7, 8, true, c.width, c.height, 1.0, 0, 0, 0, 0);
        std::string const size = c.sent ? "01" + hexOf({uint8_t(c.width), uint8_t(c.width >> 8), 0, 0}) +
                                              hexOf({uint8_t(c.height), uint8_t(c.height >> 8), 0, 0})
                                        : "00";
        EXPECT_EQ(proxy->records.back(), norm("02 03000000 0500000000000000 00 00000000 00" + size +
                                              "000000000000F03F 00000000 00000000 00000000 00000000"))
            << c.width << "x" << c.height;
    }
}

TEST_F(PluginHostProxyTest, PingReturnsOnTheHostsAnswerAndAnErrorRaisesThePluginError) {
    proxy->ping();
    EXPECT_EQ(proxy->records.back(), "0F");
    proxy->mainPipeAnswer = hex("00 04000000 646F776E");
    try {
        proxy->ping();
        FAIL() << "no exception";
    } catch (PluginException const& e) {
        EXPECT_EQ("down", e.getMessage().getStdString());
    }
}

} // namespace
