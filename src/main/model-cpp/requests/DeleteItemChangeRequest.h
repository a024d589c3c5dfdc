#pragma once

#include "model-gen/pindra_protocol/DeleteItemChangeRequestBase.h"

namespace pindra::protocol {

// Removes the entry like a remove request, and the object manager forgets the ids of the removed
// sub-hierarchy.
class DeleteItemChangeRequest : public DeleteItemChangeRequestBase {
public:
    DeleteItemChangeRequest() = default;
    ~DeleteItemChangeRequest() override = default;

    // Assigns the members, inherited ones first.
    void initDeleteItemChangeRequest(int32_t objectId, int32_t relationshipId, int32_t indexToRemove);
    static base::core::SmartPtr<DeleteItemChangeRequest> create(int32_t objectId, int32_t relationshipId,
                                                                int32_t indexToRemove);

    bool isRemoveDeletingSubHierarchy() const override { return true; }
};

} // namespace pindra::protocol
