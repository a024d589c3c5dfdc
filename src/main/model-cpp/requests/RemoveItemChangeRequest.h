#pragma once

#include "model-gen/pindra_protocol/RemoveItemChangeRequestBase.h"

namespace pindra::protocol {

// Takes the entry at "index_to_remove" out of the list. The removed object is only detached: the
// object manager keeps its ids, so a later insert by id can put it back.
class RemoveItemChangeRequest : public RemoveItemChangeRequestBase {
public:
    RemoveItemChangeRequest() = default;
    ~RemoveItemChangeRequest() override = default;

    // Assigns the members, inherited ones first.
    void initRemoveItemChangeRequest(int32_t objectId, int32_t relationshipId, int32_t indexToRemove);
    static base::core::SmartPtr<RemoveItemChangeRequest> create(int32_t objectId, int32_t relationshipId,
                                                                int32_t indexToRemove);

    // Checks that the index names an entry before the owner's removal runs its hooks.
    void applyToClientRelationship(pindra::client::Client* client,
                                   pindra::core::OneToManyRelationship* relationship) override;
    // Whether the removed sub-hierarchy is deleted (its ids dropped) rather than only detached.
    virtual bool isRemoveDeletingSubHierarchy() const { return false; }
};

} // namespace pindra::protocol
