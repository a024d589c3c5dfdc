// The analysis helpers: the shared-memory helper on real POSIX shared memory (the application, a python3
// process, creates the chunks and writes the block headers; the engine resolves ids, hands addresses to
// the helper's node and releases blocks; the application reads the header words back), the plain helper's
// node and the analysis atom's delay message.
#include "base/core/SharedMemory.h"
#include "model-gen/mavro_core/AnalysisAtomClass.h"
#include "model-gen/mavro_core/EngineAnalysisHelperClass.h"
#include "model-gen/mavro_core/EngineSharedMemoryHelperClass.h"
#include "model-gen/mavro_core/VuMeterAtomClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/SharedMemoryApplication.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/analysis/EngineAnalysisHelper.h"
#include "src/main/model-cpp/analysis/EngineAnalysisHelperNode.h"
#include "src/main/model-cpp/analysis/EngineSharedMemoryHelper.h"
#include "src/main/model-cpp/analysis/EngineSharedMemoryHelperNode.h"
#include "src/main/model-cpp/analysis/VuMeterAtom.h"
#include "src/main/model-cpp/document/MavroDocument.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using base::core::SmartPtr;
using mvr::core::EngineSharedMemoryHelper;
using mvr::core::EngineSharedMemoryHelperNode;

// The helper node with the messages it was given written down.
class RecordingHelperNode : public EngineSharedMemoryHelperNode {
public:
    // Passes its arguments through to the real node and keeps a borrowed pointer to the journal,
    // which belongs to the helper. The helper must therefore outlive the node, or at least any
    // message that still reaches it.
    RecordingHelperNode(mvr::core::EngineObject const* helper, void* address, uint64_t available,
                        std::vector<std::string>* journal)
        : EngineSharedMemoryHelperNode(helper, address, available), mJournal(journal) {}

    // Turns a message into one text entry, its number followed by what its first argument says: 0
    // with a true flag becomes "0 true", 1 with a null pointer becomes "1 null". Addresses are
    // reduced to null or not null because their values differ from run to run. A message with
    // another number is written as the bare number, without touching its arguments.
    void onMessage(unsigned int message, engine::Arguments const* arguments) override {
        std::string entry = std::to_string(message);
        if (message == EngineSharedMemoryHelper::SET_SHOULD_BE_UPDATED)
            entry += arguments->getBool(0) ? " true" : " false";
        else if (message == EngineSharedMemoryHelper::SET_ADDRESS)
            entry += arguments->getPointer(0) != nullptr ? " address" : " null";
        mJournal->push_back(entry);
        // The real handling has to follow the recording; without it the node would keep its old
        // address and flag, and the tests could not see blocks being released.
        EngineSharedMemoryHelperNode::onMessage(message, arguments);
    }

private:
    std::vector<std::string>* const mJournal;
};

// A shared-memory helper that makes recording nodes. The journal lives in the helper rather than
// in the node, so it can be read when no node exists, and successive nodes write to the same list.
class RecordingHelper : public EngineSharedMemoryHelper {
public:
    mvr::core::EngineObjectNode* doCreateNode() override {
        // Asking for the address here is what resolves the current id, so a helper that never made
        // a node and was never asked for its address holds no block and has nothing to release.
        return new RecordingHelperNode(this, getAddress(), getAvailableBytes(), &journal);
    }
    std::vector<std::string> journal;
};

// Each test gets its own python3 application with two zeroed chunks and an engine client on them.
// Tests write block headers through the application, let the helper resolve ids against them, and
// then read the headers back to learn whether a block was released.
class SharedMemoryHelpers : public componenttest::NodeChangeFixture {
protected:
    // A chunk is 256 * 4 = 1024 bytes. Ids carry a byte offset and not a block number, so the
    // tests also place headers at offsets such as 0x10 that are no multiple of 256.
    static constexpr int BLOCK_SIZE = 256, BLOCKS = 4;
    // Chunks 0 and 1 hold BLOCKS blocks each.
    static constexpr uint64_t CHUNK_BYTES = BLOCK_SIZE * BLOCKS;
    // Size 256 with the application's in-use marks above it.
    static constexpr uint64_t IN_USE_256 = 0xFFFFFFFFFF000100ull;

    // The process id keeps test processes that run at the same time apart: the application creates
    // its chunks with O_EXCL, so a name already taken would make creation fail.
    std::string const name = "quenda-shared-memory-helper-" + std::to_string(getpid());
    std::unique_ptr<sharedmemorytest::ApplicationWithClient> shared;
    // Borrowed from the object that shared owns, so it is valid between SetUp and the reset in
    // TearDown.
    sharedmemorytest::Application* application = nullptr;

    void SetUp() override {
        NodeChangeFixture::SetUp();
        shared = std::make_unique<sharedmemorytest::ApplicationWithClient>(name, BLOCK_SIZE, BLOCKS);
        application = &shared->application;
    }
    // Undoes SetUp in reverse. Resetting shared drops the engine's client first and then ends the
    // python3 process, which unlinks the chunks.
    void TearDown() override {
        application = nullptr;
        shared.reset();
        NodeChangeFixture::TearDown();
    }

    // Packs the chunk index into the top 8 bits and the header's byte offset into the lower 24:
    // id(1, 0x10) is 0x01000010. The shift is done unsigned so that chunk 0x80 reaches the sign
    // bit without signed overflow and comes out as a negative id.
    static int32_t id(int chunk, int offset) { return int32_t((uint32_t(chunk) << 24) | uint32_t(offset)); }

    // Builds the recording subclass with new, since the class definition would allocate the plain
    // helper, and therefore calls afterAllocation itself. The id is set as an initial value:
    // nothing is resolved or sent yet, as the tests with a never resolved helper rely on.
    SmartPtr<RecordingHelper> helper(int32_t sharedMemoryId) {
        SmartPtr<RecordingHelper> object(new RecordingHelper);
        object->afterAllocation();
        mvr::core::EngineSharedMemoryHelperClass::getInstance()->getSharedMemoryIdAttributeDefinition()->initValue(
            object.get(), sharedMemoryId);
        return object;
    }
    // The cast holds because doCreateNode of RecordingHelper makes this type. The callers take
    // ownership of the returned pointer in a unique_ptr.
    static RecordingHelperNode* node(RecordingHelper* object) {
        return static_cast<RecordingHelperNode*>(object->createEngineObjectNode());
    }
    // Writes a word through the engine's address; the application reads it from its own mapping.
    uint64_t seenByApplication(void* address, int chunk, uint64_t offset) {
        // The offset is mixed into the word so that different places get different values: at
        // 0x118 it is 0x0123456789ABCCF7. The result is the XOR of what was written and what the
        // application reads, so 0 means that the address and the offset name the same memory.
        uint64_t const word = 0x0123456789ABCDEFull ^ offset;
        std::memcpy(address, &word, sizeof word);
        return application->get(chunk, offset) ^ word;
    }
};

// Runs each id through a fresh helper and checks the address, the available bytes and the line
// reported on stderr. The available bytes are the smaller of the header's size and the distance to
// the chunk's end, less the 8 bytes of the header.
TEST_F(SharedMemoryHelpers, IdsDecodeUnsignedAndResolveOnlyInsideTheChunkAndTheBlockItsHeaderGives) {
    struct Case {
        char const* what;
        int32_t id;
        uint64_t header;    // written at the id's offset of its chunk when the chunk exists
        uint64_t available; // 0: the address is null
        // The exact end expected of the report; null leaves the wording of the refusal unchecked.
        char const* reason = nullptr;
    };
    // Worked numbers: IN_USE_256 has 0x000100 in its low 24 bits, giving 256 - 8 = 248. At 0x300
    // an all-ones header claims 0xFFFFFF bytes, but the chunk ends after 1024 - 768 = 256, which
    // again leaves 248. A header at 1020 would need bytes up to 1028, past the end at 1024. Offset
    // 0x214 is 532, which leaves 4 when divided by 8.
    std::vector<Case> const cases = {
        {"chunk 1, header at 0x10: the record 8 bytes on", id(1, 0x10), IN_USE_256, 248},
        {"chunk 0, block 1", id(0, 256), 256, 248},
        {"the header's size reaches past the chunk: the chunk's end holds", id(0, 0x300), 0xFFFFFFFFFFFFFFFFull,
         CHUNK_BYTES - 0x300 - 8},
        {"no id", -1, 0, 0},
        {"a chunk the application never created", id(2, 0), 0, 0},
        {"the top bit decodes as chunk 128, not a negative index", id(0x80, 0x10), 0, 0},
        {"the header does not fit in the chunk", id(1, CHUNK_BYTES - 4), 0, 0},
        {"the offset lies past the chunk", id(1, 0xFFFFFF), 0, 0},
        {"a header of size 0", id(1, 0x200), 0xFFFFFFFFFF000000ull, 0},
        {"a block of its header alone", id(1, 0x208), 8, 0},
        // The helper gives the block back with an atomic AND on the header word.
        {"a header off an 8-byte boundary", id(1, 0x214), IN_USE_256, 0, "its header is not on an 8-byte boundary"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        int const chunk = int(uint32_t(c.id) >> 24);
        uint64_t const offset = uint32_t(c.id) & 0xFFFFFFu;
        // Headers go only where the application has memory. A put to a chunk it never created, or
        // past a chunk's end, would raise an error in the python script and end it, and the
        // missing answer would throw here.
        if (c.id != -1 && chunk < 2 && offset + 8 <= CHUNK_BYTES)
            application->put(chunk, offset, c.header);
        auto object = helper(c.id);
        // The capture spans just the first getAddress call, so the one expected line must come
        // from resolving the id and not from the later question about available bytes.
        testing::internal::CaptureStderr();
        void* address = object->getAddress();
        std::string const report = testing::internal::GetCapturedStderr();
        EXPECT_EQ(object->getAvailableBytes(), c.available);
        if (c.available == 0) {
            EXPECT_EQ(address, nullptr);
            // The application's mistake is told once, in one line; -1 is no mistake.
            if (c.id == -1) {
                EXPECT_EQ(report, "");
            } else {
                // rfind from position 0 can match only at the start, which makes this a prefix
                // check. The id is printed as a signed number: chunk 0x80 with offset 0x10 reads
                // -2147483632.
                EXPECT_EQ(report.rfind("Refused shared-memory id " + std::to_string(c.id) + " for 0 bytes: ", 0), 0u)
                    << report;
                EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 1) << report;
                if (c.reason != nullptr) {
                    EXPECT_NE(report.find(std::string(": ") + c.reason + "\n"), std::string::npos) << report;
                }
            }
            continue;
        }
        EXPECT_EQ(report, "");
        ASSERT_NE(address, nullptr);
        EXPECT_EQ(seenByApplication(address, chunk, offset + 8), 0u) << "the record starts 8 bytes after the header";
        // Nothing the engine writes through the record reaches the header.
        EXPECT_EQ(application->get(chunk, offset), c.header);
    }
}

// Tests each limit with a record that just fits and one that is a byte too long: a size of 60
// holds 52 bytes, a size of 59 does not. The last pair has a header of 0xFFFFFF, so the chunk's
// end decides: 1024 - 256 - 8 = 760 bytes fit and 761 do not.
TEST_F(SharedMemoryHelpers, ARecordIsHandedOutOnlyWhenItsSizeFitsTheBlockAsItsHeaderGivesIt) {
    struct Case {
        uint64_t header;
        uint64_t record;
        bool resolved;
    };
    // Block 1 of chunk 0; its header's size counts the header's own 8 bytes.
    for (Case const& c :
         {Case{8 + 52, 52, true}, Case{8 + 51, 52, false}, Case{IN_USE_256, 248, true}, Case{IN_USE_256, 249, false},
          Case{0x0000FFFFFF, CHUNK_BYTES - 256 - 8, true}, Case{0x0000FFFFFF, CHUNK_BYTES - 256 - 7, false}}) {
        SCOPED_TRACE(std::to_string(c.header) + " " + std::to_string(c.record));
        // Must be written anew in each round, because the helper of the round before released this
        // block when it was destroyed and so cleared the marks above the size.
        application->put(0, 256, c.header);
        EXPECT_EQ(mvr::core::MavroDocument::resolveSharedMemory(id(0, 256), c.record) != nullptr, c.resolved);
        // The helper's node answers the same for a producer that asks with the record's size.
        auto object = helper(id(0, 256));
        std::unique_ptr<RecordingHelperNode> helperNode(node(object.get()));
        EXPECT_EQ(helperNode->getAddress(c.record) != nullptr, c.resolved);
        // Detaches the node from the helper while the unique_ptr still owns it; the node is then
        // destroyed before the helper, being declared after it.
        object->deleteEngineObjectNode();
    }
}

TEST_F(SharedMemoryHelpers, WithoutAClientEveryAddressIsNull) {
    application->put(1, 0x10, IN_USE_256);
    // This drops the engine's client but not the application, whose process and chunks stay, so
    // the header can still be read back at the end.
    base::core::engineSharedMemoryClient = nullptr;
    auto object = helper(id(1, 0x10));
    EXPECT_EQ(object->getAddress(), nullptr);
    std::unique_ptr<RecordingHelperNode> helperNode(node(object.get()));
    EXPECT_FALSE(helperNode->hasAddress());
    object->deleteEngineObjectNode();
    helperNode.reset();
    object = nullptr;
    EXPECT_EQ(application->get(1, 0x10), IN_USE_256) << "nothing released";
}

// Walks one node through no block, a first block, a second block and none again. A release shows
// in the old header: everything above the low 24 bits is cleared, so 0xFFFFFFFFFF000100 becomes
// 0x100.
TEST_F(SharedMemoryHelpers, ANewIdWithANodeSendsTheNewAddressAndTheNodeReleasesTheOldBlock) {
    application->put(1, 0x10, IN_USE_256);
    application->put(1, 0x110, IN_USE_256);
    auto object = helper(-1);
    std::unique_ptr<RecordingHelperNode> helperNode(node(object.get()));
    EXPECT_FALSE(helperNode->hasAddress()) << "-1: a null address";

    change([&] { object->doSetSharedMemoryId(id(1, 0x10)); });
    ASSERT_NE(helperNode->getAddress(8), nullptr);
    EXPECT_EQ(seenByApplication(helperNode->getAddress(8), 1, 0x18), 0u);

    change([&] { object->doSetSharedMemoryId(id(1, 0x110)); });
    ASSERT_NE(helperNode->getAddress(8), nullptr);
    EXPECT_EQ(seenByApplication(helperNode->getAddress(8), 1, 0x118), 0u);
    EXPECT_EQ(application->get(1, 0x10), 0x0000000000000100u) << "the old block keeps only its size";
    // The new block's marks must still stand here; clearing them would tell the application that
    // the block is free while the node writes to it.
    EXPECT_EQ(application->get(1, 0x110), IN_USE_256);

    change([&] { object->doSetSharedMemoryId(-1); });
    EXPECT_FALSE(helperNode->hasAddress());
    EXPECT_EQ(application->get(1, 0x110), 0x0000000000000100u);
    // One entry per id change and none for making the node, which got its null address through the
    // constructor.
    EXPECT_EQ(object->journal, (std::vector<std::string>{"1 address", "1 address", "1 null"}));

    object->deleteEngineObjectNode();
    helperNode.reset();
    object = nullptr;
    expectPoolsBack();
}

// The first id is replaced before anything asked for its address, so its block was never held and
// its marks must stay. Making the node then resolves the id in force at that moment.
TEST_F(SharedMemoryHelpers, WithoutANodeANewIdIsStoredSentNowhereAndResolvedWhenTheNodeIsMade) {
    application->put(1, 0x10, IN_USE_256);
    application->put(1, 0x110, IN_USE_256);
    auto object = helper(id(1, 0x10));
    change([&] { object->doSetSharedMemoryId(id(1, 0x110)); });
    EXPECT_EQ(object->getSharedMemoryId(), id(1, 0x110));
    EXPECT_TRUE(object->journal.empty());
    EXPECT_EQ(application->get(1, 0x10), IN_USE_256) << "never resolved: left alone";

    std::unique_ptr<RecordingHelperNode> helperNode(node(object.get()));
    ASSERT_NE(helperNode->getAddress(8), nullptr);
    EXPECT_EQ(seenByApplication(helperNode->getAddress(8), 1, 0x118), 0u);
    object->deleteEngineObjectNode();
    helperNode.reset();
    expectPoolsBack();
}

// The helper itself remembers a resolved address, also after its node is gone. Changing the id
// must release that block and drop the address, or the next node would be handed the old one.
TEST_F(SharedMemoryHelpers, AHelperWhoseIdChangesWithoutANodeForgetsTheBlockItHeld) {
    application->put(1, 0x10, IN_USE_256);
    application->put(1, 0x110, IN_USE_256);
    auto object = helper(id(1, 0x10));
    // The node of an earlier engine had the address; that node is gone.
    std::unique_ptr<RecordingHelperNode> first(node(object.get()));
    ASSERT_TRUE(first->hasAddress());
    object->deleteEngineObjectNode();
    first.reset();

    change([&] { object->doSetSharedMemoryId(id(1, 0x110)); });
    EXPECT_EQ(application->get(1, 0x10), 0x0000000000000100u) << "released";
    std::unique_ptr<RecordingHelperNode> second(node(object.get()));
    ASSERT_NE(second->getAddress(8), nullptr);
    EXPECT_EQ(seenByApplication(second->getAddress(8), 1, 0x118), 0u) << "the new node writes to the new block";
    // Nothing was written through the first node, so the word at 0x18 is still the zero the chunk
    // was created with, while 0x118 holds the test word.
    EXPECT_NE(application->get(1, 0x18), application->get(1, 0x118));
    object->deleteEngineObjectNode();
}

// The stop message travels from each meter to the helper it owns, with no node involved. The
// all-ones headers show exactly which bits a release clears: the low 24 stay, leaving 0xFFFFFF.
TEST_F(SharedMemoryHelpers, AfterTheEngineStoppedAResolvedHelperReleasesItsBlockAndOneNeverResolvedLeavesItAlone) {
    application->put(1, 0x10, 0xFFFFFFFFFFFFFFFFull);
    application->put(1, 0x110, 0xFFFFFFFFFFFFFFFFull);
    // Two meters own the helpers, as the document's descendants do.
    auto owner = [&](SmartPtr<RecordingHelper> const& object) {
        auto atom = componenttest::make<mvr::core::VuMeterAtom>(mvr::core::VuMeterAtomClass::getInstance());
        mvr::core::AnalysisAtomClass::getInstance()->getEngineAnalysisHelperRelationshipDefinition()->initValue(
            atom.get(), object.get());
        return atom;
    };
    auto resolved = helper(id(1, 0x10));
    auto unresolved = helper(id(1, 0x110));
    auto first = owner(resolved);
    auto second = owner(unresolved);
    // This call is the sole difference between the two helpers: it makes the first one hold its
    // block, while the second has just stored its id.
    ASSERT_NE(resolved->getAddress(), nullptr);

    for (auto const& atom : {first, second})
        atom->sendMessageToDescendants(&mvr::core::MavroDocument::AFTER_ENGINE_STOPPED_MESSAGE_ID, nullptr);
    EXPECT_EQ(application->get(1, 0x10), 0x0000000000FFFFFFu);
    EXPECT_EQ(application->get(1, 0x110), 0xFFFFFFFFFFFFFFFFull);

    // The address is forgotten: the application's next marks survive another stop.
    application->put(1, 0x10, 0xFFFFFFFFFFFFFFFFull);
    first->sendMessageToDescendants(&mvr::core::MavroDocument::AFTER_ENGINE_STOPPED_MESSAGE_ID, nullptr);
    EXPECT_EQ(application->get(1, 0x10), 0xFFFFFFFFFFFFFFFFull);
}

// The inner scope holds the last references to both helpers, so leaving it runs their destructors
// before the headers are read. The helper that never resolved its id must not touch the block that
// the id names.
TEST_F(SharedMemoryHelpers, TheDestructorReleasesTheBlockItHolds) {
    application->put(1, 0x10, 0xFFFFFFFFFFFFFFFFull);
    application->put(1, 0x110, 0xFFFFFFFFFFFFFFFFull);
    {
        auto resolved = helper(id(1, 0x10));
        auto unresolved = helper(id(1, 0x110));
        ASSERT_NE(resolved->getAddress(), nullptr);
    }
    EXPECT_EQ(application->get(1, 0x10), 0x0000000000FFFFFFu);
    EXPECT_EQ(application->get(1, 0x110), 0xFFFFFFFFFFFFFFFFull);
}

// The first change finds no node, so it is stored and not queued: the journal later starts with "0
// false" instead of a late "0 true".
TEST_F(SharedMemoryHelpers, ShouldBeUpdatedByEngineSendsMessage0OnlyWithANode) {
    auto object = helper(-1);
    change([&] { object->doSetShouldBeUpdatedByEngine(true); });
    EXPECT_TRUE(object->getShouldBeUpdatedByEngine());
    EXPECT_TRUE(object->journal.empty());
    expectPoolsBack();

    std::unique_ptr<RecordingHelperNode> helperNode(node(object.get()));
    change([&] { object->doSetShouldBeUpdatedByEngine(false); });
    change([&] { object->doSetShouldBeUpdatedByEngine(true); });
    EXPECT_EQ(object->journal, (std::vector<std::string>{"0 false", "0 true"}));
    EXPECT_TRUE(helperNode->isObserved());
    object->deleteEngineObjectNode();
    helperNode.reset();
    expectPoolsBack();
}

} // namespace

namespace {

// A node that writes down the messages its object sends.
class RecordingNode : public mvr::core::EngineObjectNode {
public:
    RecordingNode(mvr::core::EngineObject const* object, std::vector<std::string>* journal)
        : EngineObjectNode(object), mJournal(journal) {}
    // Writes the message number and, if there are arguments, the first one as an integer: message
    // 1 with -3 becomes "1 -3". It suits messages whose first argument is an int, and it does not
    // call the base class, since the tests need nothing but the record.
    void onMessage(unsigned int message, engine::Arguments const* arguments) override {
        std::string entry = std::to_string(message);
        if (arguments != nullptr && arguments->getCount() > 0)
            entry += " " + std::to_string(arguments->getInt(0));
        mJournal->push_back(entry);
    }

private:
    std::vector<std::string>* const mJournal;
};

class RecordingMeter : public mvr::core::VuMeterAtom {
public:
    // Replaces the meter's own node, so what the meter sends ends up in the journal instead of
    // being processed.
    mvr::core::EngineObjectNode* doCreateNode() override { return new RecordingNode(this, &journal); }
    std::vector<std::string> journal;
};

// The node that owns an analysis helper's node, as an analysis node does.
class OwnerNode : public mvr::core::EngineObjectNode {
public:
    // There is no model object behind this node; it exists to be the parent that receives
    // forwarded messages.
    OwnerNode() : EngineObjectNode(nullptr) {}
    // Reads the first argument as a flag without looking at the message number, so it must be sent
    // only messages that carry a bool.
    void onMessage(unsigned int message, engine::Arguments const* arguments) override {
        journal.push_back(std::to_string(message) + (arguments->getBool(0) ? " true" : " false"));
    }
    std::vector<std::string> journal;
};

// These tests use neither shared memory nor the python3 process, so the common fixture is enough.
class AnalysisHelpers : public componenttest::NodeChangeFixture {};

TEST_F(AnalysisHelpers, ThePlainHelperIsAllocatedWithItsBehaviourAndItsNodeTakesAndPassesOnTheFlag) {
    auto helper =
        componenttest::make<mvr::core::EngineAnalysisHelper>(mvr::core::EngineAnalysisHelperClass::getInstance());
    ASSERT_NE(helper.get(), nullptr) << "the definition allocates the behaviour class";
    // Set before the node is made, so that a true flag in the new node can only have come from the
    // helper and not from a message.
    mvr::core::EngineAnalysisHelperClass::getInstance()->getShouldBeUpdatedByEngineAttributeDefinition()->initValue(
        helper.get(), true);
    std::unique_ptr<mvr::core::EngineAnalysisHelperNode> node(
        dynamic_cast<mvr::core::EngineAnalysisHelperNode*>(helper->createEngineObjectNode()));
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->isObserved()) << "copied from the helper when the node is built";

    OwnerNode owner;
    node->setParentProcessable(&owner);
    change([&] { helper->doSetShouldBeUpdatedByEngine(false); });
    EXPECT_FALSE(node->isObserved());
    EXPECT_TRUE(owner.journal.empty()) << "no forward number: the change stays in the helper's node";
    // From here on the node passes a flag change to its parent under number 7, whatever number the
    // helper used to send it. The earlier change to false is not sent again, so the owner sees a
    // single entry.
    node->setForwardMessage(7);
    change([&] { helper->doSetShouldBeUpdatedByEngine(true); });
    EXPECT_TRUE(node->isObserved());
    EXPECT_EQ(owner.journal, (std::vector<std::string>{"7 true"}));

    helper->deleteEngineObjectNode();
    // The owner is declared after the node and would be destroyed first at the end of the scope,
    // so the node has to go here, before its parent does.
    node.reset();
    change([&] { helper->doSetShouldBeUpdatedByEngine(false); });
    EXPECT_EQ(owner.journal.size(), 1u) << "no node: nothing sent";
    expectPoolsBack();
}

// The value is set four times but recorded three times: the first set has no node to go to. The
// two equal entries show that setting 64 over 64 is still sent, and -3 shows that negative delays
// arrive with their sign.
TEST_F(AnalysisHelpers, TheDelayRelativeToTheInputIsSentEvenUnchangedAndOnlyWithANode) {
    SmartPtr<RecordingMeter> meter(new RecordingMeter);
    meter->afterAllocation();
    change([&] { meter->doSetAbsoluteDelayRelativeToInput(64); });
    EXPECT_EQ(meter->getAbsoluteDelayRelativeToInput(), 64);
    EXPECT_TRUE(meter->journal.empty());

    std::unique_ptr<mvr::core::EngineObjectNode> node(meter->createEngineObjectNode());
    for (int32_t delay : {64, 64, -3})
        change([&] { meter->doSetAbsoluteDelayRelativeToInput(delay); });
    EXPECT_EQ(meter->journal, (std::vector<std::string>{"1 64", "1 64", "1 -3"}));
    EXPECT_EQ(meter->getAbsoluteDelayRelativeToInput(), -3);
    meter->deleteEngineObjectNode();
    node.reset();
    expectPoolsBack();
}

} // namespace
