// The roots of the request tree: finding the addressed object and member, the reports of requests that
// do not fit the replica, and the text form that names a request in those reports.
#include "src/main/model-cpp/requests/CompositeRequest.h"
#include "src/main/model-cpp/requests/DoubleValueChangeRequest.h"
#include "src/main/model-cpp/requests/InsertItemWithIdChangeRequest.h"
#include "src/main/model-cpp/requests/RemoveAllItemsChangeRequest.h"
#include "src/main/model-cpp/requests/RemoveItemChangeRequest.h"
#include "src/main/model-cpp/requests/UserRemovedEvent.h"
#include "src/main/model-cpp/requests/test/RequestTestFixture.h"

namespace requestreplica {
namespace {

using base::core::SmartPtr;
using pindra::protocol::DoubleValueChangeRequest;

TEST_F(RequestTest, AChangeForAnObjectTheReplicaDoesNotHoldIsReportedAndDropped) {
    auto request = DoubleValueChangeRequest::create(42, member::GAIN, 2.5);
    EXPECT_EQ(messageOf(reportOf(request.get())),
              "Unsupported operation: No object with id 42 exists on the client. Change request: " +
                  text(request->asString()));
    for (Probe* probe : {root.get(), first.get(), second.get()})
        EXPECT_TRUE(probe->log.empty());
}

TEST_F(RequestTest, AMemberIdTheClassDoesNotHaveIsReportedWithTheClassFullName) {
    auto request = DoubleValueChangeRequest::create(2, 999, 2.5);
    EXPECT_EQ(messageOf(reportOf(request.get())),
              "Unsupported operation: No member with id 999 exists on the client for an object of type "
              "request_replica.probe. Change request: " +
                  text(request->asString()));
    EXPECT_TRUE(first->log.empty());
    EXPECT_EQ(first->values.gain, 0.0);
}

TEST_F(RequestTest, ARequestThatFitsIsAppliedToTheObjectWithItsId) {
    auto request = DoubleValueChangeRequest::create(3, member::GAIN, 2.5);
    EXPECT_EQ(reportOf(request.get()), "");
    EXPECT_EQ(second->values.gain, 2.5);
    EXPECT_TRUE(first->log.empty());
    EXPECT_TRUE(root->log.empty());
}

TEST_F(RequestTest, WithAssertionsSwitchedOffARequestThatDoesNotFitIsDroppedSilently) {
    base::core::ARE_ASSERTIONS_ENABLED = false;
    auto missingObject = DoubleValueChangeRequest::create(42, member::GAIN, 2.5);
    auto missingMember = DoubleValueChangeRequest::create(2, 999, 2.5);
    EXPECT_EQ(reportOf(missingObject.get()), "");
    EXPECT_EQ(reportOf(missingMember.get()), "");
    // The client goes on with the next message.
    auto next = DoubleValueChangeRequest::create(2, member::GAIN, 0.5);
    apply(next.get());
    EXPECT_EQ(first->log, std::vector<std::string>{"doSet gain"});
    EXPECT_EQ(first->values.gain, 0.5);
}

// A list whose items come only with their owner: the application's clear (these are the first twelve bytes
// of an input that once stopped the client's decoder), remove and insert are each refused with a line on
// standard error, and the list keeps its items.
TEST_F(RequestTest, TheApplicationsEditsOfAListThatCannotBeEditedAreRefusedAndTheClientGoesOn) {
    auto clear = decode({0x00, 0x00, 0x00, 0x6d, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x13, 0x99});
    ASSERT_NE(dynamic_cast<pindra::protocol::RemoveAllItemsChangeRequest*>(clear.get()), nullptr);
    SmartPtr<pindra::protocol::Request> const requests[] = {
        SmartPtr<pindra::protocol::Request>(dynamic_cast<pindra::protocol::Request*>(clear.get())),
        pindra::protocol::RemoveItemChangeRequest::create(1, member::ITEMS, 0),
        pindra::protocol::InsertItemWithIdChangeRequest::create(1, member::ITEMS, 0, 4),
    };
    testing::internal::CaptureStderr();
    for (SmartPtr<pindra::protocol::Request> const& request : requests)
        EXPECT_EQ(reportOf(request.get()), "");
    std::string const refusal = "Refused a change from the application: the items of items cannot be edited\n";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), refusal + refusal + refusal);
    ASSERT_EQ(root->getItems().size(), 3u);
    EXPECT_EQ(root->getItems()[0].get(), first.get());
    EXPECT_EQ(root->getItems()[2].get(), clip.get());
    EXPECT_EQ(first->getParent(), root.get());
    // The next message is applied as usual.
    auto next = DoubleValueChangeRequest::create(2, member::GAIN, 0.5);
    EXPECT_EQ(reportOf(next.get()), "");
    EXPECT_EQ(first->values.gain, 0.5);
}

TEST(RequestText, AnAttributeValueChangeRequestAppendsItsIdsToTheObjectText) {
    pindra::protocol::ProtocolModel::getInstance();
    auto request = DoubleValueChangeRequest::create(12, 71, 1.0);
    // No separator after the model object's own text.
    EXPECT_EQ(text(request->asString()),
              text(request->pindra::core::ModelObject::asString()) + "objectId = 12 attributeId = 71");
}

TEST(RequestKinds, OnlyTheSynchronousVariantsWaitForAnAnswer) {
    pindra::protocol::ProtocolModel::getInstance();
    EXPECT_FALSE(pindra::protocol::CompositeRequest::create()->isSynchronous());
    EXPECT_FALSE(pindra::protocol::UserRemovedEvent::create(7)->isSynchronous());
    EXPECT_FALSE(DoubleValueChangeRequest::create(1, 2, 3.0)->isSynchronous());
}

} // namespace
} // namespace requestreplica
