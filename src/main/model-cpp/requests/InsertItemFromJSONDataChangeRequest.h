#pragma once

#include "model-gen/pindra_protocol/InsertItemFromJSONDataChangeRequestBase.h"

namespace pindra::protocol {

// Inserts a new object that travels in the request as JSON text.
class InsertItemFromJSONDataChangeRequest : public InsertItemFromJSONDataChangeRequestBase {
public:
    InsertItemFromJSONDataChangeRequest() = default;
    ~InsertItemFromJSONDataChangeRequest() override = default;

    // Assigns the members, inherited ones first.
    void initInsertItemFromJSONDataChangeRequest(int32_t objectId, int32_t relationshipId, int32_t insertIndex,
                                                 base::core::String const& objectData);
    static base::core::SmartPtr<InsertItemFromJSONDataChangeRequest>
    create(int32_t objectId, int32_t relationshipId, int32_t insertIndex, base::core::String const& objectData);

    base::core::SmartPtr<pindra::core::ModelObject>
    getObjectToInsertOnClient(pindra::client::Client* client,
                              pindra::core::OneToManyRelationship* relationship) override;
    bool isInsertingNewObject() const override { return true; }
};

} // namespace pindra::protocol
