#pragma once

#include "model-gen/pindra_protocol/RemoveAllItemsChangeRequestBase.h"

namespace pindra::protocol {

// Empties the list through the owner's clearing, which does nothing on an empty list.
class RemoveAllItemsChangeRequest : public RemoveAllItemsChangeRequestBase {
public:
    RemoveAllItemsChangeRequest() = default;
    ~RemoveAllItemsChangeRequest() override = default;

    // Assigns the members, inherited ones first.
    void initRemoveAllItemsChangeRequest(int32_t objectId, int32_t relationshipId);
    static base::core::SmartPtr<RemoveAllItemsChangeRequest> create(int32_t objectId, int32_t relationshipId);

    void applyToClientRelationship(pindra::client::Client* client,
                                   pindra::core::OneToManyRelationship* relationship) override;
};

} // namespace pindra::protocol
