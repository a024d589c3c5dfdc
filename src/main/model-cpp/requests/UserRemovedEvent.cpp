/*
 * Builds the notice that a user left, which takes just the user id and not a UserInfo, and when
 * applied passes itself to the client's processUserRemovedEvent; the client-side request part is
 * initialised first.
 */
#include "src/main/model-cpp/requests/UserRemovedEvent.h"

#include "pindra/client/Client.h"
#include "pindra/protocol/ModelObjectFactory.h"

namespace pindra::protocol {

void UserRemovedEvent::initUserRemovedEvent(int32_t userId) {
    initClientSideRequest();
    initUserRemovedEventProperties(userId);
}

base::core::SmartPtr<UserRemovedEvent> UserRemovedEvent::create(int32_t userId) {
    return createModelObject<UserRemovedEvent>(&UserRemovedEvent::initUserRemovedEvent, userId);
}

void UserRemovedEvent::applyToClient(pindra::client::Client* client) {
    client->processUserRemovedEvent(this);
}

} // namespace pindra::protocol
