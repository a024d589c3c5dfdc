// Composite requests as the client applies them: entries in order, nested composites in place, protocol
// values as the answer of the waiting call, other entries passed over, and a composite that holds itself.
#include "src/main/model-cpp/requests/CompositeRequest.h"
#include "base/core/BoxedValues.h"
#include "src/main/model-cpp/requests/DoubleValueChangeRequest.h"
#include "src/main/model-cpp/requests/Int32ValueChangeRequest.h"
#include "src/main/model-cpp/requests/StringValueChangeRequest.h"
#include "src/main/model-cpp/requests/UserInfo.h"
#include "src/main/model-cpp/requests/test/RequestTestFixture.h"
#include "src/main/model-cpp/values/Int32ProtocolValue.h"

namespace requestreplica {
namespace {

using base::core::SmartPtr;
using base::core::String;
using pindra::core::ModelObject;
using pindra::protocol::CompositeRequest;
using pindra::protocol::DoubleValueChangeRequest;
using pindra::protocol::Int32ProtocolValue;
using pindra::protocol::Int32ValueChangeRequest;
using pindra::protocol::StringValueChangeRequest;

// Adds the entries in the order given, which is the order the tests expect them to be applied in.
// The composite has to keep its entries alive, since callers pass temporaries that are gone after
// the call.
SmartPtr<CompositeRequest> compositeOf(std::vector<SmartPtr<ModelObject>> const& entries) {
    SmartPtr<CompositeRequest> composite = CompositeRequest::create();
    for (SmartPtr<ModelObject> const& entry : entries)
        composite->addRequest(entry.get());
    return composite;
}

// The helpers return the common base type, so that changes and values can stand side by side in
// one list.
SmartPtr<ModelObject> gain(int32_t objectId, double value) {
    return DoubleValueChangeRequest::create(objectId, member::GAIN, value);
}

SmartPtr<ModelObject> count(int32_t objectId, int32_t value) {
    return Int32ValueChangeRequest::create(objectId, member::COUNT, value);
}

SmartPtr<ModelObject> int32Value(int32_t value) {
    return Int32ProtocolValue::create(value);
}

// Gives -1 both when there is no response and when it is not a boxed Int32, so tests should not
// use -1 as an expected answer.
int32_t responseAsInt32(ReplicaClient* client) {
    auto* box = dynamic_cast<base::core::Int32*>(client->getResponse());
    return box ? box->getInt32Value() : -1;
}

TEST_F(RequestTest, AnEmptyCompositeChangesNothing) {
    SmartPtr<CompositeRequest> composite = CompositeRequest::create();
    // reportOf applies the request as well as returning its report, so no separate apply is
    // needed.
    EXPECT_EQ(reportOf(composite.get()), "");
    for (Probe* probe : {root.get(), first.get(), second.get()})
        EXPECT_TRUE(probe->log.empty());
    // With no value among its entries, a composite does not count as an answer to a waiting call.
    EXPECT_FALSE(client->hasReceivedResponse());
}

TEST_F(RequestTest, ACompositeAppliesItsChangesInOrderAndItsValueAnswersTheWaitingCall) {
    // The value stands between two changes to show that it does not end the run: gain goes to 1.5,
    // 7 becomes the answer, and gain then goes to 2.5.
    auto composite = compositeOf({gain(2, 1.5), int32Value(7), gain(2, 2.5)});
    EXPECT_EQ(reportOf(composite.get()), "");
    EXPECT_EQ(first->log, (std::vector<std::string>{"doSet gain", "doSet gain"}));
    EXPECT_EQ(first->values.gain, 2.5);
    EXPECT_TRUE(client->hasReceivedResponse());
    EXPECT_EQ(responseAsInt32(client.get()), 7);
}

// The values are taken in list order and the last one stays: 1 is stored first, then 2 replaces
// it.
TEST_F(RequestTest, ALaterValueInTheSameCompositeReplacesAnEarlierOne) {
    auto composite = compositeOf({int32Value(1), int32Value(2)});
    apply(composite.get());
    EXPECT_EQ(responseAsInt32(client.get()), 2);
}

TEST_F(RequestTest, ANestedCompositeIsAppliedInPlace) {
    auto inner = compositeOf({gain(2, 2.0), count(2, 2)});
    // Count is set to 1 outside and to 2 inside. If the nested composite ran before the outer
    // entries, count would end at 1; if it were put off to the end, label would come before gain
    // in the log.
    auto outer = compositeOf({count(2, 1), inner, StringValueChangeRequest::create(2, member::LABEL, String("x"))});
    apply(outer.get());
    EXPECT_EQ(first->log, (std::vector<std::string>{"doSet count", "doSet gain", "doSet count", "doSet label"}));
    EXPECT_EQ(first->values.count, 2);
}

TEST_F(RequestTest, AnEntryThatIsNeitherARequestNorAValueIsPassedOverWithoutAReport) {
    // UserInfo is a model object, so the list accepts it, but it is neither applied nor taken as
    // an answer.
    auto userInfo = pindra::protocol::UserInfo::create(String("anna"), 5);
    // The gain change comes after the odd entry, so its arrival at object 3 proves that the run
    // went on.
    auto composite = compositeOf({userInfo, gain(3, 4.0)});
    EXPECT_EQ(reportOf(composite.get()), "");
    EXPECT_EQ(second->values.gain, 4.0);
    EXPECT_FALSE(client->hasReceivedResponse());
}

TEST_F(RequestTest, AMissingTargetInOneEntryDropsThatEntryOnly) {
    // With assertions off, a failing entry is dropped without a report and the run goes on; the
    // change for object 42 is lost and gain still becomes 3.
    base::core::ARE_ASSERTIONS_ENABLED = false;
    auto composite = compositeOf({gain(42, 1.0), gain(2, 3.0)});
    apply(composite.get());
    EXPECT_EQ(first->values.gain, 3.0);
}

TEST_F(RequestTest, ACompositeReadFromTheWirePassesOverANullEntry) {
    // composite_request (95): [null, double_value_change_request(2, gain, 1.0)], end of list.
    std::vector<unsigned char> bytes = {0x00, 0x00, 0x00, 0x5F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                        0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x13, 0x8D, 0x3F, 0xF0,
                                        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03};
    SmartPtr<ModelObject> message = decode(bytes);
    // A borrowed pointer: message owns the object and must stay in scope while composite is used.
    auto* composite = dynamic_cast<CompositeRequest*>(message.get());
    ASSERT_NE(composite, nullptr);
    // The null keeps its place in the list, so the count is 2; it is skipped on applying and not
    // on reading.
    ASSERT_EQ(composite->getRequestCount(), 2u);
    EXPECT_EQ(reportOf(composite), "");
    EXPECT_EQ(first->values.gain, 1.0);
}

// A shared list may name an object read earlier, the composite itself included.
TEST_F(RequestTest, ACompositeThatHoldsItselfIsReportedInsteadOfAppliedForEver) {
    // composite_request (95): [a change of first's gain, a reference to object 1 (the composite)].
    std::vector<unsigned char> bytes = {0x00, 0x00, 0x00, 0x5F, 0x00, 0x00, 0x00, 0x52, 0x00, 0x00, 0x00, 0x02,
                                        0x00, 0x00, 0x13, 0x8D, 0x3F, 0xF0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                        0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x03};
    SmartPtr<ModelObject> message = decode(bytes);
    auto* composite = dynamic_cast<CompositeRequest*>(message.get());
    ASSERT_NE(composite, nullptr);
    // Makes sure the reference was resolved to the same object and not to a copy, or the cycle
    // would not be tested.
    ASSERT_EQ(composite->getRequestAt(1), composite);
    EXPECT_EQ(messageOf(reportOf(composite)),
              "Unsupported operation: A composite request cannot contain itself. Change request: " +
                  text(composite->asString()));
    // The entry before the self-reference had already been applied when the report came; it is not
    // undone.
    EXPECT_EQ(first->log, std::vector<std::string>{"doSet gain"});

    // Dropped without a report, the rest of the list still applies, and the composite can be applied again.
    base::core::ARE_ASSERTIONS_ENABLED = false;
    // The second run adds one more gain and no others, so the first run, though cut short by the
    // report, left no mark that would make the composite refuse to be applied.
    apply(composite);
    EXPECT_EQ(first->log, (std::vector<std::string>{"doSet gain", "doSet gain"}));
    // The composite holds a reference to itself, so its count would never reach zero; emptying the
    // list breaks the cycle.
    composite->clearRequests();
}

TEST_F(RequestTest, TwoCompositesThatHoldEachOtherApplyEachChangeOnce) {
    base::core::ARE_ASSERTIONS_ENABLED = false;
    auto outer = compositeOf({gain(2, 1.0)});
    auto inner = compositeOf({count(2, 1), outer});
    // Closes the cycle once both exist: outer holds gain and inner, inner holds count and outer.
    // Applying outer sets gain, enters inner, sets count, and drops the way back to outer, which
    // gives two log entries.
    outer->addRequest(inner.get());
    apply(outer.get());
    EXPECT_EQ(first->log, (std::vector<std::string>{"doSet gain", "doSet count"}));
    // Clearing one of the two lists is enough to break the cycle and let both composites be freed.
    inner->clearRequests();
}

} // namespace
} // namespace requestreplica
