// The typed value change requests: every type reaches the attribute's do-set path (the probe's doSet hook,
// not its local setter), the synchronous variants change the replica the same way, the bytes on the
// wire, the refusal of requests whose member does not fit, and the pooled storage of double requests.
#include "base/core/TemporaryAllocator.h"
#include "src/main/model-cpp/requests/BoolValueChangeRequest.h"
#include "src/main/model-cpp/requests/DoubleArrayValueChangeRequest.h"
#include "src/main/model-cpp/requests/DoubleValueChangeRequest.h"
#include "src/main/model-cpp/requests/EnumValueChangeRequest.h"
#include "src/main/model-cpp/requests/FloatValueChangeRequest.h"
#include "src/main/model-cpp/requests/Int32ArrayValueChangeRequest.h"
#include "src/main/model-cpp/requests/Int32ValueChangeRequest.h"
#include "src/main/model-cpp/requests/Int64ValueChangeRequest.h"
#include "src/main/model-cpp/requests/StringArrayValueChangeRequest.h"
#include "src/main/model-cpp/requests/StringValueChangeRequest.h"
#include "src/main/model-cpp/requests/SyncBoolValueChangeRequest.h"
#include "src/main/model-cpp/requests/SyncDoubleValueChangeRequest.h"
#include "src/main/model-cpp/requests/SyncEnumValueChangeRequest.h"
#include "src/main/model-cpp/requests/SyncFloatValueChangeRequest.h"
#include "src/main/model-cpp/requests/SyncInt32ValueChangeRequest.h"
#include "src/main/model-cpp/requests/SyncInt64ValueChangeRequest.h"
#include "src/main/model-cpp/requests/SyncStringValueChangeRequest.h"
#include "src/main/model-cpp/requests/SyncUUIDValueChangeRequest.h"
#include "src/main/model-cpp/requests/UUIDValueChangeRequest.h"
#include "src/main/model-cpp/requests/test/RequestTestFixture.h"

namespace requestreplica {
namespace {

using base::core::SmartPtr;
using base::core::String;
using base::core::UUID;
using pindra::core::ModelObject;
using pindra::protocol::Request;
namespace protocol = pindra::protocol;

// The two halves differ and neither is zero, so a swapped, cut or dropped half compares unequal,
// and the value can't be mistaken for a default UUID().
UUID const SOURCE_ID(0x0123456789abcdefULL, 0xfedcba9876543210ULL);

// Each row names an attribute, gives a change built from the plain and the synchronous request
// class, and a predicate on the probe's stored values. The numbers are chosen to expose a wrong
// conversion: 1 << 40 would become 0 if cut to 32 bits, -7 needs its sign, and 0.25 and 1.0 are
// exact in binary, so comparing with == is sound.
TEST_F(RequestTest, EveryValueTypeReachesTheDoSetHookOfItsAttribute) {
    expectEachReachesItsDoSetHook({
        {"flag",
         changeOfProbe2<protocol::BoolValueChangeRequest, protocol::SyncBoolValueChangeRequest>(member::FLAG, true),
         [](ProbeValues const& v) { return v.flag; }},
        {"count",
         changeOfProbe2<protocol::Int32ValueChangeRequest, protocol::SyncInt32ValueChangeRequest>(member::COUNT, -7),
         [](ProbeValues const& v) { return v.count == -7; }},
        {"ticks",
         changeOfProbe2<protocol::Int64ValueChangeRequest, protocol::SyncInt64ValueChangeRequest>(member::TICKS,
                                                                                                  int64_t(1) << 40),
         [](ProbeValues const& v) { return v.ticks == int64_t(1) << 40; }},
        {"level",
         changeOfProbe2<protocol::FloatValueChangeRequest, protocol::SyncFloatValueChangeRequest>(member::LEVEL, 0.25f),
         [](ProbeValues const& v) { return v.level == 0.25f; }},
        {"gain",
         changeOfProbe2<protocol::DoubleValueChangeRequest, protocol::SyncDoubleValueChangeRequest>(member::GAIN, 1.0),
         [](ProbeValues const& v) { return v.gain == 1.0; }},
        {"label",
         changeOfProbe2<protocol::StringValueChangeRequest, protocol::SyncStringValueChangeRequest>(member::LABEL,
                                                                                                    String("Grüße")),
         [](ProbeValues const& v) { return v.label == String("Grüße"); }},
        {"source",
         changeOfProbe2<protocol::UUIDValueChangeRequest, protocol::SyncUUIDValueChangeRequest>(member::SOURCE,
                                                                                                SOURCE_ID),
         [](ProbeValues const& v) { return v.source == SOURCE_ID; }},
        // The id of "cyclic", the third value of the enumeration: the id counts, not the position.
        {"shade",
         changeOfProbe2<protocol::EnumValueChangeRequest, protocol::SyncEnumValueChangeRequest>(member::SHADE, 6),
         [](ProbeValues const& v) { return v.shade == testmodel::Shade::CYCLIC; }},
    });
}

// The empty string is a value like any other: the change still goes through the hook and replaces
// the old text.
TEST_F(RequestTest, AnEmptyStringChangeEmptiesTheAttribute) {
    // Starts from a non-empty label, because an attribute that was empty before would pass even if
    // the request did nothing. This direct write leaves no log entry, as the single entry expected
    // below shows.
    first->values.label = String("before");
    auto request = protocol::StringValueChangeRequest::create(2, member::LABEL, String());
    apply(request.get());
    EXPECT_TRUE(first->values.label.isEmpty());
    EXPECT_EQ(first->log, std::vector<std::string>{"doSet label"});
}

// Starts from raw bytes instead of a created request, so decoding, dispatch and the attribute
// change are covered together. Object 2 is the fixture's first probe, whose log and values are
// checked.
TEST_F(RequestTest, AReceivedSynchronousDoubleChangeActsAsThePlainOne) {
    // sync_double_value_change_request (54): object 2, member 5005, 1.0.
    SmartPtr<ModelObject> message = decode({0x00, 0x00, 0x00, 0x36, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00,
                                            0x13, 0x8D, 0x3F, 0xF0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    // The class is checked first, since a message decoded as the plain request would leave the
    // same log and the same value and go unnoticed.
    ASSERT_NE(dynamic_cast<protocol::SyncDoubleValueChangeRequest*>(message.get()), nullptr);
    onReplicaThread([&] { client->processResponse(message.get()); });
    EXPECT_EQ(first->log, std::vector<std::string>{"doSet gain"});
    EXPECT_EQ(first->values.gain, 1.0);
}

// Every number is big-endian. The class id, object id and member id take four bytes each, then
// comes the value in its own width: one byte for a bool, four for an int32, float or enumeration
// id, eight for an int64 or double. A string is preceded by its four-byte length, so "a" gives 00
// 00 00 01 61. Negative numbers are two's complement: -2 as an int32 is FF FF FF FE.
TEST(ValueChangeRequestWire, EachRequestIsItsClassIdTheTwoIdsAndTheValue) {
    // The result is unused; the call is made for its effect, as this test has no fixture.
    pindra::protocol::ProtocolModel::getInstance();
    expectWireForms({
        {protocol::DoubleValueChangeRequest::create(5, 12, 1.0),
         "00 00 00 52 00 00 00 05 00 00 00 0C 3F F0 00 00 00 00 00 00"},
        {protocol::SyncDoubleValueChangeRequest::create(5, 12, 1.0),
         "00 00 00 36 00 00 00 05 00 00 00 0C 3F F0 00 00 00 00 00 00"},
        {protocol::BoolValueChangeRequest::create(5, 12, true), "00 00 00 23 00 00 00 05 00 00 00 0C 01"},
        {protocol::Int32ValueChangeRequest::create(5, 12, -2), "00 00 00 49 00 00 00 05 00 00 00 0C FF FF FF FE"},
        {protocol::Int64ValueChangeRequest::create(5, 12, -2),
         "00 00 00 2B 00 00 00 05 00 00 00 0C FF FF FF FF FF FF FF FE"},
        {protocol::FloatValueChangeRequest::create(5, 12, 1.0f), "00 00 00 5C 00 00 00 05 00 00 00 0C 3F 80 00 00"},
        {protocol::StringValueChangeRequest::create(5, 12, String("a")),
         "00 00 00 16 00 00 00 05 00 00 00 0C 00 00 00 01 61"},
        // The enumeration value's id, never its name or position.
        {protocol::EnumValueChangeRequest::create(5, 12, 6), "00 00 00 40 00 00 00 05 00 00 00 0C 00 00 00 06"},
        {protocol::SyncInt32ValueChangeRequest::create(-1, 0, 0), "00 00 00 12 FF FF FF FF 00 00 00 00 00 00 00 00"},
    });
}

// A round trip instead of a fixed byte string: the value must survive encoding and decoding,
// whichever order the sixteen bytes have.
TEST(ValueChangeRequestWire, AUUIDChangeReadsBackTheSameIdentifier) {
    pindra::protocol::ProtocolModel::getInstance();
    auto request = protocol::UUIDValueChangeRequest::create(5, 12, SOURCE_ID);
    std::vector<unsigned char> bytes = encode(request.get());
    // Class id, object id, member id and the bare identifier make 28 bytes, which leaves no room
    // for a length prefix.
    ASSERT_EQ(bytes.size(), 4u + 4u + 4u + 16u);
    SmartPtr<ModelObject> read = decode(bytes);
    auto* copy = dynamic_cast<protocol::UUIDValueChangeRequest*>(read.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getValue(), SOURCE_ID);
}

// A request whose member does not fit, and the reason its report gives.
struct RefusalCase {
    // Held by the base class so that one array can mix request types; the reference keeps the
    // request alive while the loop passes raw pointers to it.
    SmartPtr<Request> request;
    // Only the middle of the report; the test adds the common prefix and the request's own text.
    std::string reason;
};

// Covers near misses as well as plain type errors: a single value sent to an array, an array sent
// to a single value, an int32 sent to an enumeration, and the reverse. The last three rows have a
// fitting type but are refused for the value or for the member itself.
TEST_F(RequestTest, ARequestWhoseMemberDoesNotFitIsReportedAndChangesNothing) {
    std::string const probe = " of an object of type request_replica.probe";
    RefusalCase const cases[] = {
        {protocol::DoubleValueChangeRequest::create(2, member::COUNT, 1.0),
         "The member with id 5002" + probe + " is not a double attribute"},
        {protocol::DoubleValueChangeRequest::create(2, member::ITEMS, 1.0),
         "The member with id 5017" + probe + " is not a double attribute"},
        {protocol::Int32ValueChangeRequest::create(2, member::GAIN, 1),
         "The member with id 5005" + probe + " is not an int32 attribute"},
        {protocol::Int32ValueChangeRequest::create(2, member::SHADE, 1),
         "The member with id 5008" + probe + " is not an int32 attribute"},
        {protocol::BoolValueChangeRequest::create(2, member::FLAGS, true),
         "The member with id 5009" + probe + " is not a bool attribute"},
        {protocol::StringValueChangeRequest::create(2, member::NAMES, String("x")),
         "The member with id 5016" + probe + " is not a string attribute"},
        {protocol::EnumValueChangeRequest::create(2, member::COUNT, 1),
         "The member with id 5002" + probe + " is not an enumeration attribute"},
        {protocol::Int32ArrayValueChangeRequest::create(2, member::LONGS, {1}),
         "The member with id 5013" + probe + " is not an int32 array attribute"},
        {protocol::DoubleArrayValueChangeRequest::create(2, member::GAIN, {1.0}),
         "The member with id 5005" + probe + " is not a double array attribute"},
        {protocol::StringArrayValueChangeRequest::create(2, member::LABEL, {String("x")}),
         "The member with id 5006" + probe + " is not a string array attribute"},
        {protocol::DoubleValueChangeRequest::create(2, member::DOUBLES, 1.0),
         "The member with id 5015" + probe + " is not a double attribute"},
        // Ids 2 and 3 of the enumeration name no value.
        {protocol::EnumValueChangeRequest::create(2, member::SHADE, 3),
         "No value with id 3 exists in the enumeration test_model.shade"},
        // The identity attributes only the object manager assigns: the managed object id and a unique
        // object's UUID.
        {protocol::Int32ValueChangeRequest::create(2, 14, 99),
         "The member with id 14" + probe + " is an identity attribute that the peer cannot change"},
        {protocol::UUIDValueChangeRequest::create(4, 15, SOURCE_ID),
         "The member with id 15 of an object of type test_model.clip is an identity attribute that the peer "
         "cannot change"},
    };
    // Each request is applied twice, first with assertions on and then with them off, and the
    // state checks after both passes cover either way.
    for (RefusalCase const& c : cases) {
        SCOPED_TRACE(c.reason);
        // For the first row the expected text begins "Unsupported operation: The member with id
        // 5002 of an object of type request_replica.probe is not a double attribute. Change
        // request: ".
        EXPECT_EQ(messageOf(reportOf(c.request.get())),
                  "Unsupported operation: " + c.reason + ". Change request: " + text(c.request->asString()));
        // Dropped without a report when assertions are off.
        base::core::ARE_ASSERTIONS_ENABLED = false;
        EXPECT_EQ(reportOf(c.request.get()), "");
        // The flag is global, so it must be on again before the next row expects a report and
        // before other tests run. A failed EXPECT above doesn't return, so this line is still
        // reached.
        base::core::ARE_ASSERTIONS_ENABLED = true;
        // The log is never cleared between rows, so a hook call by an earlier request would show
        // here too.
        EXPECT_TRUE(first->log.empty());
        // Still 2, not the 99 that the identity row asks for.
        EXPECT_EQ(first->getManagedObjectId(), 2);
        EXPECT_EQ(first->values.shade, nullptr);
    }
    // Checked once after the loop, because only the last row addresses the clip. Its UUID must
    // still be the default one and not SOURCE_ID.
    EXPECT_EQ(static_cast<testmodel::ClipBase*>(clip.get())->getUUID(), UUID());
}

// Checks both origins of a request's storage and that each block returns to where it came from,
// using the pool's count of blocks in use.
TEST(DoubleValueChangeRequestStorage, TakesA64ByteBlockFromThePoolAndTheHeapWhenThePoolIsFull) {
    pindra::protocol::ProtocolModel::getInstance();
    base::core::TemporaryAllocator::initializeStaticAllocatorSize(32, 32, 32, 32, 32, 32);
    base::core::TemporaryAllocator* pool = base::core::getAllocatorForSize(64);
    // A pool with another block size would make the counts below meaningless, so the test stops
    // here.
    ASSERT_EQ(pool->getBlockSize(), 64u);
    {
        // The inner scope ends the life of both requests, so the count must go from 2 back to 0 at
        // its closing brace.
        auto plain = protocol::DoubleValueChangeRequest::create(1, 2, 3.0);
        auto sync = protocol::SyncDoubleValueChangeRequest::create(1, 2, 3.0);
        EXPECT_TRUE(pool->contains(plain.get()));
        EXPECT_TRUE(pool->contains(sync.get()));
        EXPECT_EQ(pool->getNumBlocksInUse(), 2);
    }
    EXPECT_EQ(pool->getNumBlocksInUse(), 0);

    // Remembers each block taken, since the pool needs the pointers back at the end.
    std::vector<void*> taken;
    // Ends when the blocks in use equal the capacity, so the next request finds no free block.
    while (pool->getNumBlocksInUse() < pool->getCapacity())
        taken.push_back(pool->allocateBlock());
    {
        auto request = protocol::DoubleValueChangeRequest::create(1, 2, 3.0);
        EXPECT_FALSE(pool->contains(request.get()));
        // Storage outside the pool must hold the request just as well.
        EXPECT_EQ(request->getValue(), 3.0);
    }
    // The heap block went back to the heap: the pool's count is untouched.
    EXPECT_EQ(pool->getNumBlocksInUse(), pool->getCapacity());
    // The pool is static and outlives the test; blocks kept here would leave it full for whatever
    // runs next in this process.
    for (void* block : taken)
        pool->releaseBlock(block);
    EXPECT_EQ(pool->getNumBlocksInUse(), 0);
}

} // namespace
} // namespace requestreplica
