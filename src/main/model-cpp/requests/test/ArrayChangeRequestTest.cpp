// The array value change requests: the counted lists on the wire, every element type reaching the
// attribute's do-set path whole, and the request's own copy of the array.
#include "pindra/io/SerializationException.h"
#include "src/main/model-cpp/requests/BoolArrayValueChangeRequest.h"
#include "src/main/model-cpp/requests/ByteArrayValueChangeRequest.h"
#include "src/main/model-cpp/requests/DoubleArrayValueChangeRequest.h"
#include "src/main/model-cpp/requests/FloatArrayValueChangeRequest.h"
#include "src/main/model-cpp/requests/Int16ArrayValueChangeRequest.h"
#include "src/main/model-cpp/requests/Int32ArrayValueChangeRequest.h"
#include "src/main/model-cpp/requests/Int64ArrayValueChangeRequest.h"
#include "src/main/model-cpp/requests/StringArrayValueChangeRequest.h"
#include "src/main/model-cpp/requests/SyncBoolArrayValueChangeRequest.h"
#include "src/main/model-cpp/requests/SyncByteArrayValueChangeRequest.h"
#include "src/main/model-cpp/requests/SyncDoubleArrayValueChangeRequest.h"
#include "src/main/model-cpp/requests/SyncFloatArrayValueChangeRequest.h"
#include "src/main/model-cpp/requests/SyncInt16ArrayValueChangeRequest.h"
#include "src/main/model-cpp/requests/SyncInt32ArrayValueChangeRequest.h"
#include "src/main/model-cpp/requests/SyncInt64ArrayValueChangeRequest.h"
#include "src/main/model-cpp/requests/SyncStringArrayValueChangeRequest.h"
#include "src/main/model-cpp/requests/test/RequestTestFixture.h"

namespace requestreplica {
namespace {

using base::core::SmartPtr;
using base::core::String;
using pindra::core::ModelObject;
using pindra::protocol::Request;
namespace protocol = pindra::protocol;

// Object 5, member 12, then the count and the elements.
TEST(ArrayChangeRequestWire, EachArrayIsItsCountAndItsElements) {
    // A plain TEST has no RequestTest fixture behind it, so it asks for the protocol model itself
    // before it builds a message.
    protocol::ProtocolModel::getInstance();
    // Numbers are big-endian and take four bytes in the header: type, object, member, count. The
    // count is in elements and not bytes, so nine flags give 9 although they fill two bytes. Flags
    // are packed from the top bit down: true, false, true is 1010 0000, or A0. The plain and the
    // synchronous float rows differ in the type number alone, 31 against 62 in hex, so the
    // receiver can tell the two forms apart only by it. An empty array is still sent, as a count
    // of zero with nothing after it.
    expectWireForms({
        {protocol::BoolArrayValueChangeRequest::create(5, 12, {true, false, true}),
         "00 00 00 45 00 00 00 05 00 00 00 0C 00 00 00 03 A0"},
        // The ninth element opens a second byte, in its top bit.
        {protocol::BoolArrayValueChangeRequest::create(5, 12,
                                                       {true, false, false, false, false, false, false, true, true}),
         "00 00 00 45 00 00 00 05 00 00 00 0C 00 00 00 09 81 80"},
        {protocol::ByteArrayValueChangeRequest::create(5, 12, {0x00, 0xFF}),
         "00 00 00 37 00 00 00 05 00 00 00 0C 00 00 00 02 00 FF"},
        {protocol::Int16ArrayValueChangeRequest::create(5, 12, {-2}),
         "00 00 00 3D 00 00 00 05 00 00 00 0C 00 00 00 01 FF FE"},
        {protocol::Int32ArrayValueChangeRequest::create(5, 12, {1, -1}),
         "00 00 00 39 00 00 00 05 00 00 00 0C 00 00 00 02 00 00 00 01 FF FF FF FF"},
        {protocol::Int64ArrayValueChangeRequest::create(5, 12, {-2}),
         "00 00 00 2F 00 00 00 05 00 00 00 0C 00 00 00 01 FF FF FF FF FF FF FF FE"},
        {protocol::FloatArrayValueChangeRequest::create(5, 12, {1.0f}),
         "00 00 00 31 00 00 00 05 00 00 00 0C 00 00 00 01 3F 80 00 00"},
        {protocol::DoubleArrayValueChangeRequest::create(5, 12, {1.0}),
         "00 00 00 3A 00 00 00 05 00 00 00 0C 00 00 00 01 3F F0 00 00 00 00 00 00"},
        {protocol::StringArrayValueChangeRequest::create(5, 12, {String("a"), String()}),
         "00 00 00 46 00 00 00 05 00 00 00 0C 00 00 00 02 00 00 00 01 61 00 00 00 00"},
        {protocol::Int32ArrayValueChangeRequest::create(5, 12, {}), "00 00 00 39 00 00 00 05 00 00 00 0C 00 00 00 00"},
        {protocol::SyncFloatArrayValueChangeRequest::create(5, 12, {1.0f}),
         "00 00 00 62 00 00 00 05 00 00 00 0C 00 00 00 01 3F 80 00 00"},
        {protocol::SyncBoolArrayValueChangeRequest::create(5, 12, {}),
         "00 00 00 43 00 00 00 05 00 00 00 0C 00 00 00 00"},
    });
}

// Runs the plain and the synchronous type of each array change against the probe member of the
// same element type, and compares the whole vector and not just its size.
TEST_F(RequestTest, EveryElementTypeReachesTheDoSetHookOfItsAttribute) {
    // The values are picked to show a narrowed or sign-changed element: 254 does not fit a signed
    // byte, 300 does not fit one byte, and 1 shifted left by 40 does not fit 32 bits. The
    // fractions are exact in binary, so comparing with == is sound. These vectors must outlive the
    // call below, as the checks capture them by reference.
    std::vector<bool> const flags = {true, false, true};
    std::vector<unsigned char> const bytes = {1, 254};
    std::vector<int16_t> const shorts = {-2, 300};
    std::vector<int32_t> const ints = {7, -7};
    std::vector<int64_t> const longs = {int64_t(1) << 40};
    std::vector<float> const floats = {0.5f, -1.5f};
    std::vector<double> const doubles = {0.25};
    std::vector<String> const names = {String("a"), String()};
    // Each row holds the name of the hook, the change in its two forms, and a check on the probe's
    // values. A new element type needs a row here as well as a vector above.
    expectEachReachesItsDoSetHook({
        {"flags",
         changeOfProbe2<protocol::BoolArrayValueChangeRequest, protocol::SyncBoolArrayValueChangeRequest>(member::FLAGS,
                                                                                                          flags),
         [&](ProbeValues const& v) { return v.flags == flags; }},
        {"bytes",
         changeOfProbe2<protocol::ByteArrayValueChangeRequest, protocol::SyncByteArrayValueChangeRequest>(member::BYTES,
                                                                                                          bytes),
         [&](ProbeValues const& v) { return v.bytes == bytes; }},
        {"shorts",
         changeOfProbe2<protocol::Int16ArrayValueChangeRequest, protocol::SyncInt16ArrayValueChangeRequest>(
             member::SHORTS, shorts),
         [&](ProbeValues const& v) { return v.shorts == shorts; }},
        {"ints",
         changeOfProbe2<protocol::Int32ArrayValueChangeRequest, protocol::SyncInt32ArrayValueChangeRequest>(
             member::INTS, ints),
         [&](ProbeValues const& v) { return v.ints == ints; }},
        {"longs",
         changeOfProbe2<protocol::Int64ArrayValueChangeRequest, protocol::SyncInt64ArrayValueChangeRequest>(
             member::LONGS, longs),
         [&](ProbeValues const& v) { return v.longs == longs; }},
        {"floats",
         changeOfProbe2<protocol::FloatArrayValueChangeRequest, protocol::SyncFloatArrayValueChangeRequest>(
             member::FLOATS, floats),
         [&](ProbeValues const& v) { return v.floats == floats; }},
        {"doubles",
         changeOfProbe2<protocol::DoubleArrayValueChangeRequest, protocol::SyncDoubleArrayValueChangeRequest>(
             member::DOUBLES, doubles),
         [&](ProbeValues const& v) { return v.doubles == doubles; }},
        {"names",
         changeOfProbe2<protocol::StringArrayValueChangeRequest, protocol::SyncStringArrayValueChangeRequest>(
             member::NAMES, names),
         [&](ProbeValues const& v) { return v.names == names; }},
    });
}

// An empty array is a real new value and not a sign that nothing changed.
TEST_F(RequestTest, AnEmptyArrayEmptiesTheAttribute) {
    // Filled beforehand, because an attribute that started empty would pass the check even if the
    // request did nothing.
    first->values.ints = {1, 2, 3};
    // Object 2 is the probe called first; object 3, used further down, is second.
    auto request = protocol::Int32ArrayValueChangeRequest::create(2, member::INTS, {});
    apply(request.get());
    EXPECT_TRUE(first->values.ints.empty());
    // One log entry shows that the hook ran for the empty array too, and ran once.
    EXPECT_EQ(first->log, std::vector<std::string>{"doSet ints"});
}

// A request may be applied long after it was made, so it must not follow later changes to the
// caller's vector.
TEST_F(RequestTest, TheRequestKeepsItsOwnCopyOfTheArray) {
    std::vector<double> values = {1.0, 2.0};
    auto request = protocol::DoubleArrayValueChangeRequest::create(2, member::DOUBLES, values);
    // Both an element and the length change between creation and applying: the caller's vector
    // becomes 9, 2, 3 while the request must still deliver 1, 2. A request that kept a reference
    // would fail here.
    values[0] = 9.0;
    values.push_back(3.0);
    apply(request.get());
    EXPECT_EQ(first->values.doubles, (std::vector<double>{1.0, 2.0}));
}

// Goes the whole way from bytes to attribute: decode, then the client's processResponse, then the
// probe.
TEST_F(RequestTest, AReceivedSynchronousFloatArrayChangeActsAsThePlainOne) {
    // sync_float_array_value_change_request (98): object 3, member 5014, [1.0, -2.0].
    SmartPtr<ModelObject> message = decode({0x00, 0x00, 0x00, 0x62, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x13, 0x96,
                                            0x00, 0x00, 0x00, 0x02, 0x3F, 0x80, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00});
    // Checks the concrete type first. A plain float array request would set the same values below,
    // so without this line the test could pass on the wrong class. ASSERT also ends the test
    // before the message is used.
    ASSERT_NE(dynamic_cast<protocol::SyncFloatArrayValueChangeRequest*>(message.get()), nullptr);
    // The message is handed over on the replica thread; the probe is read after that call.
    onReplicaThread([&] { client->processResponse(message.get()); });
    EXPECT_EQ(second->values.floats, (std::vector<float>{1.0f, -2.0f}));
    // A single entry means that the synchronous form sets the value once, just as the plain form
    // does.
    EXPECT_EQ(second->log, std::vector<std::string>{"doSet floats"});
}

// The count is read as a signed number, so a negative one has to be refused before it is used as a
// length.
TEST(ArrayChangeRequestWire, ACountBelowZeroIsRefusedByTheReader) {
    protocol::ProtocolModel::getInstance();
    // An int32 array change (39 in hex) for object 5, member 12. Its count, FF FF FF FF, is -1 as
    // a signed 32-bit number, and no elements follow.
    std::vector<unsigned char> const bytes = {0x00, 0x00, 0x00, 0x39, 0x00, 0x00, 0x00, 0x05,
                                              0x00, 0x00, 0x00, 0x0C, 0xFF, 0xFF, 0xFF, 0xFF};
    // The refusal comes while reading, so no request object reaches the caller.
    EXPECT_THROW(decode(bytes), pindra::io::SerializationException);
}

} // namespace
} // namespace requestreplica
