#pragma once

#include "model-gen/pindra_protocol/PropertyValueChangeRequestBase.h"

namespace pindra::core {
class Member;
} // namespace pindra::core

namespace pindra::protocol {

// A request that addresses one member (attribute or relationship) of one object by its member id.
class PropertyValueChangeRequest : public PropertyValueChangeRequestBase {
public:
    PropertyValueChangeRequest() = default;
    ~PropertyValueChangeRequest() override = default;

    // Assigns the members, inherited ones first.
    void initPropertyValueChangeRequest(int32_t objectId, int32_t propertyId);

    // Takes the object's member with the property id and updates it; a member id that the object's class
    // does not have is reported and the request dropped.
    void applyToClientObject(pindra::client::Client* client, pindra::core::ModelObject* object) override;
    virtual void updateClientValue(pindra::client::Client* client, pindra::core::Member* member) = 0;
};

} // namespace pindra::protocol
