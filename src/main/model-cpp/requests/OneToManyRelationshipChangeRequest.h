#pragma once

#include "model-gen/pindra_protocol/OneToManyRelationshipChangeRequestBase.h"

namespace pindra::protocol {

// The requests that edit one list relationship ("relationship_id") of the addressed object. A relationship
// id that names no list relationship of the object's class is reported and the request dropped; a list
// whose items cannot be edited (its definition says so) is left as it is, with a line on standard error
// ("Refused a change from the application: the items of <name> cannot be edited"), and the engine goes on.
class OneToManyRelationshipChangeRequest : public OneToManyRelationshipChangeRequestBase {
public:
    OneToManyRelationshipChangeRequest() = default;
    ~OneToManyRelationshipChangeRequest() override = default;

    // Assigns the members, inherited ones first.
    void initOneToManyRelationshipChangeRequest(int32_t objectId, int32_t relationshipId);

    void applyToClientObject(pindra::client::Client* client, pindra::core::ModelObject* object) override;
    virtual void applyToClientRelationship(pindra::client::Client* client,
                                           pindra::core::OneToManyRelationship* relationship) = 0;
};

} // namespace pindra::protocol
