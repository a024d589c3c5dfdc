#pragma once

#include "model-gen/pindra_protocol/InsertItemFromDataChangeRequestBase.h"

namespace pindra::protocol {

// Inserts a new object that travels in the request in the compact-binary encoding.
class InsertItemFromDataChangeRequest : public InsertItemFromDataChangeRequestBase {
public:
    InsertItemFromDataChangeRequest() = default;
    ~InsertItemFromDataChangeRequest() override = default;

    // Assigns the members, inherited ones first.
    void initInsertItemFromDataChangeRequest(int32_t objectId, int32_t relationshipId, int32_t insertIndex,
                                             std::vector<unsigned char> const& objectData);
    static base::core::SmartPtr<InsertItemFromDataChangeRequest>
    create(int32_t objectId, int32_t relationshipId, int32_t insertIndex, std::vector<unsigned char> const& objectData);

    base::core::SmartPtr<pindra::core::ModelObject>
    getObjectToInsertOnClient(pindra::client::Client* client,
                              pindra::core::OneToManyRelationship* relationship) override;
    bool isInsertingNewObject() const override { return true; }
};

} // namespace pindra::protocol
