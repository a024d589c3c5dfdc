// The roots of the request tree: finding the addressed object and member, the reports of requests that
// do not fit the replica, and the text form that names a request in those reports.
#include "src/main/model-cpp/requests/CompositeRequest.h"
#include "src/main/model-cpp/requests/DoubleValueChangeRequest.h"
#include "src/main/model-cpp/requests/UserRemovedEvent.h"
#include "src/main/model-cpp/requests/test/RequestTestFixture.h"

namespace requestreplica {
namespace {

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
