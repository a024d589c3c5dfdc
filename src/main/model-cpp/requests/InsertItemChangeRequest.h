#pragma once

#include "model-gen/pindra_protocol/InsertItemChangeRequestBase.h"

namespace pindra::protocol {

// Inserts one object before the entry at "insert_index" (the list's length appends). Where the object
// comes from is the subclass's part.
class InsertItemChangeRequest : public InsertItemChangeRequestBase {
public:
    InsertItemChangeRequest() = default;
    ~InsertItemChangeRequest() override = default;

    // Assigns the members, inherited ones first.
    void initInsertItemChangeRequest(int32_t objectId, int32_t relationshipId, int32_t insertIndex);

    // Checks the index and the object against the list before the owner's insertion runs its hooks.
    void applyToClientRelationship(pindra::client::Client* client,
                                   pindra::core::OneToManyRelationship* relationship) override;
    // A counted reference to the object to insert; null when there is none, which the subclass has
    // reported already.
    virtual base::core::SmartPtr<pindra::core::ModelObject>
    getObjectToInsertOnClient(pindra::client::Client* client, pindra::core::OneToManyRelationship* relationship) = 0;
    // Whether the object is made from data in the request rather than found in the replica.
    virtual bool isInsertingNewObject() const = 0;
};

} // namespace pindra::protocol
