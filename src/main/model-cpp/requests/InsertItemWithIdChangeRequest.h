#pragma once

#include "model-gen/pindra_protocol/InsertItemWithIdChangeRequestBase.h"

namespace pindra::protocol {

// Inserts an object of the replica, named by its id; after a remove request the removed object is
// still known by its id and can be put back so.
class InsertItemWithIdChangeRequest : public InsertItemWithIdChangeRequestBase {
public:
    InsertItemWithIdChangeRequest() = default;
    ~InsertItemWithIdChangeRequest() override = default;

    // Assigns the members, inherited ones first.
    void initInsertItemWithIdChangeRequest(int32_t objectId, int32_t relationshipId, int32_t insertIndex,
                                           int32_t objectIdToInsert);
    static base::core::SmartPtr<InsertItemWithIdChangeRequest> create(int32_t objectId, int32_t relationshipId,
                                                                      int32_t insertIndex, int32_t objectIdToInsert);

    base::core::SmartPtr<pindra::core::ModelObject>
    getObjectToInsertOnClient(pindra::client::Client* client,
                              pindra::core::OneToManyRelationship* relationship) override;
    bool isInsertingNewObject() const override { return false; }
};

} // namespace pindra::protocol
