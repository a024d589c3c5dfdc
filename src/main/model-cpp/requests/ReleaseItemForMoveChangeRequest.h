#pragma once

#include "model-gen/pindra_protocol/ReleaseItemForMoveChangeRequestBase.h"

namespace pindra::protocol {

// Detaches the object of a movable one-to-one relationship so that it can be moved elsewhere.
class ReleaseItemForMoveChangeRequest : public ReleaseItemForMoveChangeRequestBase {
public:
    ReleaseItemForMoveChangeRequest() = default;
    ~ReleaseItemForMoveChangeRequest() override = default;

    // Assigns the members, inherited ones first.
    void initReleaseItemForMoveChangeRequest(int32_t objectId, int32_t propertyId);
    static base::core::SmartPtr<ReleaseItemForMoveChangeRequest> create(int32_t objectId, int32_t propertyId);

    // The member must be a movable one-to-one relationship; its object leaves it without being deleted.
    void updateClientValue(pindra::client::Client* client, pindra::core::Member* member) override;
};

} // namespace pindra::protocol
