// The engine's reader of the asynchronous pipe: batches to their instance's handler, answers to their
// request's handler, the create reply's registration, unknown ids, a dead host and cancelled requests.
#include "src/main/cpp/plugin/PluginHostAsyncReplies.h"
#include "src/main/cpp/plugin/PluginHostReplies.h"
#include "src/main/cpp/plugin/PluginNotifications.h"
#include "src/main/cpp/plugin/test/PluginProtocolTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using base::core::SmartPtr;
using base::core::String;
using namespace plugin_protocol_test;

namespace {

using Journal = std::vector<std::string>;

class RecordingReplyHandler : public PluginHostAsyncReplyHandler {
public:
    // Handlers of one test share a journal, so the order of calls across them can be checked. Both
    // pointers are plain ones: journal and tables must outlive the handler's use. Tables are given
    // only where the registration matters.
    RecordingReplyHandler(Journal* journal, PluginHostAsyncReplyTables* tables = nullptr)
        : mJournal(journal), mTables(tables) {}
    void replyCanceled() override { mJournal->push_back("canceled"); }
    void handleReply(PluginHostReply* reply) override {
        std::string line = "reply " + reply->asString().getStdString();
        // Looked up during the reply, which shows whether the notifications handler was registered
        // before this call or only after it.
        if (mTables != nullptr)
            line +=
                mTables->findNotificationsHandler(reply->getInstanceId()) ? " (handler registered)" : " (no handler)";
        mJournal->push_back(line);
    }
    void handleError(String const& message) override { mJournal->push_back("error " + message.getStdString()); }

private:
    Journal* mJournal;
    PluginHostAsyncReplyTables* mTables;
};

class RecordingNotificationsHandler : public PluginNotificationsHandler {
public:
    explicit RecordingNotificationsHandler(Journal* journal) : mJournal(journal) {}
    void handleNotifications(PluginNotifications* batch) override {
        // A batch's text ends each notification with a newline, which is why the expected entries
        // carry one.
        mJournal->push_back("batch " + std::to_string(batch->getInstanceId()) + " " + batch->asString().getStdString());
    }

private:
    Journal* mJournal;
};

// A little-endian stream that declares the host dead once the first `bytes` bytes have been read.
class DyingStream : public base::core::VectorInputStream {
public:
    // `bytes` is the number of bytes after which the host dies. With 0 the countdown is over from
    // the start and the host is not declared dead here.
    DyingStream(Bytes const* data, size_t bytes, PluginHostAsyncReplyTables* tables)
        : VectorInputStream(data, base::core::LITTLE), mLeft(bytes), mTables(tables) {}
    size_t readBytes(uint8_t* dst, size_t maxCount) override {
        // Cuts a read short at the boundary, so death falls exactly between two bytes: with 4
        // left, a request for 8 returns 4. Once the countdown is at 0, reads pass through
        // unchanged.
        size_t const n = VectorInputStream::readBytes(dst, maxCount < mLeft || mLeft == 0 ? maxCount : mLeft);
        if (mLeft > 0) {
            // Takes off at most what is left, as the unsigned counter would wrap below zero. The
            // host is declared dead once, on the read that brings it to 0.
            mLeft -= n < mLeft ? n : mLeft;
            if (mLeft == 0)
                mTables->setHostDead();
        }
        return n;
    }

private:
    size_t mLeft;
    PluginHostAsyncReplyTables* mTables;
};

class PluginHostAsyncRepliesTest : public testing::Test {
protected:
    // Decodes the hex text and reads exactly one record from it. Bytes and stream stay in the
    // fixture, so a test can check afterwards that the record was used up.
    void read(std::string const& bytes) {
        data = hex(bytes);
        in = reading(data);
        readPluginHostAsyncRecord(in.get(), *tables);
    }

    // Declared before the tables, and so destroyed after them: handlers held by the tables point
    // into it.
    Journal journal;
    SmartPtr<PluginHostAsyncReplyTables> tables{new PluginHostAsyncReplyTables};
    // The stream reads from these bytes in place, so they are declared before it and outlive it.
    Bytes data;
    SmartPtr<base::core::VectorInputStream> in;
};

TEST_F(PluginHostAsyncRepliesTest, IdZeroDeliversABatchToItsInstancesHandler) {
    tables->registerNotificationsHandler(7, new RecordingNotificationsHandler(&journal));
    // Little-endian fields: id 0 for a batch, instance 7, one notification, then its type byte 06.
    read("00000000 07000000 01000000 06");
    EXPECT_EQ(journal, (Journal{"batch 7 PluginModifiedNotification\n"}));
    EXPECT_TRUE(in->isEndOfStream());
}

TEST_F(PluginHostAsyncRepliesTest, ABatchWithoutHandlerIsReadWholeAndTheNextRecordReadsNormally) {
    SmartPtr<LoadPresetRequest> load(new LoadPresetRequest(3, String("p")));
    // The first request added gets id 1, the id that the second record below answers.
    tables->addPendingRequest(load.get(), new RecordingReplyHandler(&journal));
    data = hex("00000000 05000000 01000000 0F 02000000  01000000 01");
    in = reading(data);
    // Type 0F carries a 4-byte value, here 2. It has to be read although nobody wants it, or the
    // next record would start in the middle of this one.
    readPluginHostAsyncRecord(in.get(), *tables);
    EXPECT_TRUE(journal.empty());
    readPluginHostAsyncRecord(in.get(), *tables);
    EXPECT_EQ(journal, (Journal{"reply LoadPresetReply"}));
    EXPECT_TRUE(in->isEndOfStream());
}

TEST_F(PluginHostAsyncRepliesTest, AnswersReachTheirRequestsHandlerOnceAndTheIdIsThenUnknown) {
    SmartPtr<SavePresetRequest> save(new SavePresetRequest(3, String("p")));
    SmartPtr<UnloadPluginRequest> unload(new UnloadPluginRequest(3));
    // Ids count up from 1 in the order of adding and are also stored in the request, from where
    // they are written to the host.
    EXPECT_EQ(1, tables->addPendingRequest(save.get(), new RecordingReplyHandler(&journal)));
    EXPECT_EQ(2, tables->addPendingRequest(unload.get(), new RecordingReplyHandler(&journal)));
    EXPECT_EQ(2, unload->getRequestId());
    // Answers may come in any order. After the id, 00 marks an error followed by its length and
    // text, here 4 bytes spelling "gone"; 01 marks a reply.
    read("02000000 00 04000000 676F6E65");
    read("01000000 01");
    EXPECT_EQ(journal, (Journal{"error gone", "reply SavePresetReply"}));
    EXPECT_EQ(0u, tables->getPendingCount());
    try {
        // The same bytes that were valid a moment ago: answering removes the pending entry, so a
        // repeated answer is treated like an id that was never given out.
        read("01000000 01");
        FAIL() << "an answered id was taken again";
    } catch (base::core::IOException const& e) {
        EXPECT_EQ("Invalid async request id 1", e.getMessage().getStdString());
    }
}

TEST_F(PluginHostAsyncRepliesTest, ACreateReplyRegistersTheNotificationsHandlerBeforeTheReplyHandlerRuns) {
    SmartPtr<CreatePluginInstanceRequest> create(new CreatePluginInstanceRequest(
        3, PluginApiType::Vst2, String("a.so"), String("1"), String(), new RecordingNotificationsHandler(&journal)));
    // This handler gets the tables, so its journal line tells whether the registration had already
    // happened.
    tables->addPendingRequest(create.get(), new RecordingReplyHandler(&journal, tables.get()));
    read("01000000 01 03000000 00000000 00  00000000 00 00000000 00 00 00  00000000 00000000 00 00 00000000");
    // A batch for instance 3 right behind the reply; it would be dropped if the reply had not
    // registered the handler carried by the request.
    read("00000000 03000000 01000000 07");
    EXPECT_EQ(journal, (Journal{"reply CreatePluginInstanceReply (handler registered)",
                                "batch 3 RequestRestartProcessingNotification\n"}));
}

TEST_F(PluginHostAsyncRepliesTest, AnUnknownIdIsAnIOExceptionAndReportedAsTheHostsDeath) {
    data = hex("09000000 01");
    in = reading(data);
    try {
        readPluginHostAsyncRecord(in.get(), *tables);
        FAIL() << "id 9 was taken";
    } catch (base::core::IOException const& e) {
        EXPECT_EQ("Invalid async request id 9", e.getMessage().getStdString());
    }
    // The plain reader only throws. Declaring the host dead is left to the wrapper tested below.
    EXPECT_FALSE(tables->isHostDead());

    struct Case {
        char const* bytes;
        char const* death;
    } const cases[] = {
        {"09000000 01", "Could not read async reply: Invalid async request id 9"},
        {"00000000 03000000 01000000 11", "Could not read async reply: Unknown notification type"},
        {"00000000 0300", "Could not read async reply: End of stream"},
    };
    for (Case const& c : cases) {
        // New tables for each case, since the wrapper marks them dead and a dead host's records
        // are no longer read.
        SmartPtr<PluginHostAsyncReplyTables> fresh(new PluginHostAsyncReplyTables);
        Bytes const bytes = hex(c.bytes);
        std::string reported;
        // The wrapper lets no IOException out for these: it returns false, passes on the reason
        // behind a fixed prefix and marks the host dead.
        EXPECT_FALSE(readPluginHostAsyncRecordOrDeclareDeath(
            reading(bytes).get(), *fresh, [&](String const& why) { reported = why.getStdString(); }));
        EXPECT_EQ(reported, c.death);
        EXPECT_TRUE(fresh->isHostDead());
    }
}

TEST_F(PluginHostAsyncRepliesTest, ADeadHostGetsNoHandlerCallsButItsRecordIsStillConsumed) {
    struct Case {
        char const* what;
        char const* bytes;
        // Length of the first record: 4 + 4 + 4 + 1 = 13 for the batch, and 4 + 1 + 4 + 2 = 11 for
        // the error answer.
        size_t length;
    } const cases[] = {
        {"a batch", "00000000 03000000 01000000 06", 13},
        {"an error answer", "01000000 00 02000000 6E6F", 11},
    };
    for (Case const& c : cases) {
        SmartPtr<PluginHostAsyncReplyTables> dyingHost(new PluginHostAsyncReplyTables);
        SmartPtr<LoadPresetRequest> load(new LoadPresetRequest(3, String("p")));
        // Both handlers are present in both cases, so an empty journal comes from the dead host
        // and not from a missing handler.
        dyingHost->addPendingRequest(load.get(), new RecordingReplyHandler(&journal));
        dyingHost->registerNotificationsHandler(3, new RecordingNotificationsHandler(&journal));
        // The host dies once the id has been read: the rest is read, no handler called.
        data = hex(std::string(c.bytes) + " 01000000 01");
        // Dies after 4 bytes, when the id is read but the body is not.
        SmartPtr<DyingStream> dying(new DyingStream(&data, 4, dyingHost.get()));
        readPluginHostAsyncRecord(dying.get(), *dyingHost);
        // peekBytes(0) points at the next unread byte, so its distance from the start is the
        // number of bytes consumed.
        EXPECT_EQ(c.length, static_cast<size_t>(dying->peekBytes(0) - data.data())) << c.what;
        // Known dead at the start: nothing is read.
        readPluginHostAsyncRecord(dying.get(), *dyingHost);
        // A complete record still follows, so the unchanged position shows that the reader stopped
        // by choice and not at the end of the data.
        EXPECT_EQ(c.length, static_cast<size_t>(dying->peekBytes(0) - data.data())) << c.what;
        EXPECT_TRUE(journal.empty()) << c.what;
    }
}

TEST_F(PluginHostAsyncRepliesTest, ACancelledRequestsAnswerIsConsumedAndDroppedAndItsCreateRegistersNothing) {
    SmartPtr<CreatePluginInstanceRequest> create(new CreatePluginInstanceRequest(
        3, PluginApiType::Vst2, String("a.so"), String("1"), String(), new RecordingNotificationsHandler(&journal)));
    SmartPtr<LoadPresetRequest> otherInstance(new LoadPresetRequest(4, String("p")));
    tables->addPendingRequest(create.get(), new RecordingReplyHandler(&journal));
    tables->addPendingRequest(otherInstance.get(), new RecordingReplyHandler(&journal));
    tables->cancelAsyncReplies(3);
    // A second cancel must not reach the handler again: the journal holds a single "canceled".
    tables->cancelAsyncReplies(3);
    EXPECT_EQ(journal, (Journal{"canceled"}));
    // Cancelled entries stay pending, because the host will still answer them. Without the entry,
    // the answer's id would be unknown and throw.
    EXPECT_EQ(2u, tables->getPendingCount());
    // The cancelled create answer is still decoded to its last byte, which keeps the stream in
    // step, but neither the reply handler nor the registration follows.
    read("01000000 01 03000000 00000000 00  00000000 00 00000000 00 00 00  00000000 00000000 00 00 00000000");
    EXPECT_TRUE(in->isEndOfStream());
    EXPECT_FALSE(tables->findNotificationsHandler(3));
    // Instance 4's request was not touched by cancelling instance 3 and gets its reply as usual.
    read("02000000 01");
    EXPECT_EQ(journal, (Journal{"canceled", "reply LoadPresetReply"}));
}

} // namespace
