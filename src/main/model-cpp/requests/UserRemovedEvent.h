#pragma once

#include "model-gen/pindra_protocol/UserRemovedEventBase.h"

namespace pindra::protocol {

class UserRemovedEvent : public UserRemovedEventBase {
public:
    UserRemovedEvent() = default;
    ~UserRemovedEvent() override = default;

    // Assigns the members, inherited ones first.
    void initUserRemovedEvent(int32_t userId);
    static base::core::SmartPtr<UserRemovedEvent> create(int32_t userId);

    // A user left: the client removes the first user of its object manager with the event's user id.
    void applyToClient(pindra::client::Client* client) override;
};

} // namespace pindra::protocol
