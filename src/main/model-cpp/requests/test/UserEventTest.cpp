// The user events: a user that joins the model becomes a client user of the replica's object manager,
// one that leaves is removed by its id.
#include "pindra/core/User.h"
#include "src/main/model-cpp/requests/UserAddedEvent.h"
#include "src/main/model-cpp/requests/UserInfo.h"
#include "src/main/model-cpp/requests/UserRemovedEvent.h"
#include "src/main/model-cpp/requests/test/RequestTestFixture.h"

namespace requestreplica {
namespace {

using base::core::SmartPtr;
using base::core::String;
using pindra::protocol::UserAddedEvent;
using pindra::protocol::UserInfo;
using pindra::protocol::UserRemovedEvent;

class UserEventTest : public RequestTest {
protected:
    // "<name> <id>" of every user of the replica's object manager, in order.
    std::vector<std::string> users() {
        std::vector<std::string> result;
        onReplicaThread([&] {
            for (SmartPtr<pindra::core::User> const& user : client->getObjectManager()->getUsers())
                result.push_back(text(user->getName()) + " " + std::to_string(user->getId()));
        });
        return result;
    }

    void addUser(char const* name, int32_t id) {
        auto event = UserAddedEvent::create(UserInfo::create(String(name), id).get());
        apply(event.get());
    }

    // As the response thread hands a message to the object-manager thread.
    void receive(std::vector<unsigned char> const& bytes) {
        SmartPtr<pindra::core::ModelObject> message = decode(bytes);
        onReplicaThread([&] { client->processResponse(message.get()); });
    }
};

TEST_F(UserEventTest, AnAddedUserJoinsTheObjectManagerAsAClientUserAfterTheOthers) {
    addUser("anna", 5);
    addUser("ben", 6);
    EXPECT_EQ(users(), (std::vector<std::string>{"engine 1", "anna 5", "ben 6"}));
    onReplicaThread([&] {
        pindra::core::User* added = client->getObjectManager()->getUsers()[1].get();
        EXPECT_NE(dynamic_cast<pindra::client::ClientUser*>(added), nullptr);
    });
}

TEST_F(UserEventTest, ARemovedUserIsTheFirstWithTheEventsId) {
    addUser("anna", 5);
    addUser("anne", 5);
    auto event = UserRemovedEvent::create(5);
    apply(event.get());
    EXPECT_EQ(users(), (std::vector<std::string>{"engine 1", "anne 5"}));
}

TEST_F(UserEventTest, ARemovedEventForAnIdNoUserHasChangesNoUser) {
    addUser("anna", 5);
    auto event = UserRemovedEvent::create(9);
    EXPECT_EQ(reportOf(event.get()), "");
    EXPECT_EQ(users(), (std::vector<std::string>{"engine 1", "anna 5"}));
}

TEST_F(UserEventTest, TheEventsReadFromTheWireChangeTheUsers) {
    // user_added_event (75) holding user_info (16) "anna", 5.
    receive({0x00, 0x00, 0x00, 0x4B, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00,
             0x00, 0x04, 'a',  'n',  'n',  'a',  0x00, 0x00, 0x00, 0x05});
    EXPECT_EQ(users(), (std::vector<std::string>{"engine 1", "anna 5"}));
    // user_removed_event (80) for user 5.
    receive({0x00, 0x00, 0x00, 0x50, 0x00, 0x00, 0x00, 0x05});
    EXPECT_EQ(users(), std::vector<std::string>{"engine 1"});
}

TEST(UserEvents, TheAddedEventOwnsItsUserInfo) {
    pindra::protocol::ProtocolModel::getInstance();
    SmartPtr<UserInfo> info = UserInfo::create(String("anna"), 5);
    {
        auto event = UserAddedEvent::create(info.get());
        EXPECT_EQ(info->getParentRelationship(), event->getUserInfoRelationship());
        EXPECT_EQ(event->getUserInfo(), info.get());
    }
    // The event's reference is gone with it; only ours is left.
    EXPECT_EQ(info->getRefCount(), 1);
}

} // namespace
} // namespace requestreplica
