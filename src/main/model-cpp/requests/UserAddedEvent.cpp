/*
 * Builds the notice that a user was added and, when applied, passes itself to the client's
 * processUserAddedEvent; the client-side request part is initialised before the user info.
 */
#include "src/main/model-cpp/requests/UserAddedEvent.h"

#include "pindra/client/Client.h"
#include "pindra/protocol/ModelObjectFactory.h"

namespace pindra::protocol {

void UserAddedEvent::initUserAddedEvent(UserInfo* userInfo) {
    initClientSideRequest();
    initUserAddedEventProperties(userInfo);
}

base::core::SmartPtr<UserAddedEvent> UserAddedEvent::create(UserInfo* userInfo) {
    return createModelObject<UserAddedEvent>(&UserAddedEvent::initUserAddedEvent, userInfo);
}

void UserAddedEvent::applyToClient(pindra::client::Client* client) {
    client->processUserAddedEvent(this);
}

} // namespace pindra::protocol
