#pragma once

#include "model-gen/pindra_protocol/UserAddedEventBase.h"

namespace pindra::protocol {

class UserAddedEvent : public UserAddedEventBase {
public:
    UserAddedEvent() = default;
    ~UserAddedEvent() override = default;

    // Assigns the members, inherited ones first.
    void initUserAddedEvent(UserInfo* userInfo);
    static base::core::SmartPtr<UserAddedEvent> create(UserInfo* userInfo);

    // A user joined the model: the client adds a client user with the event's user name and id to its
    // object manager.
    void applyToClient(pindra::client::Client* client) override;
};

} // namespace pindra::protocol
