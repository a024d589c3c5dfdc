#pragma once

#include "model-gen/pindra_protocol/SetPointerValueChangeRequestBase.h"

namespace pindra::protocol {

// Sets a one-to-one relationship of the addressed object. Where the new target comes from is the
// subclass's part.
class SetPointerValueChangeRequest : public SetPointerValueChangeRequestBase {
public:
    SetPointerValueChangeRequest() = default;
    ~SetPointerValueChangeRequest() override = default;

    // Assigns the members, inherited ones first.
    void initSetPointerValueChangeRequest(int32_t objectId, int32_t propertyId);

    // The member must be a one-to-one relationship that can hold the new value; then the owner's
    // setter runs its change hooks.
    void updateClientValue(pindra::client::Client* client, pindra::core::Member* member) override;
    // A counted reference to the new target, or null to empty the relationship. Sets `refused` (after
    // reporting why) when there is no value to set.
    virtual base::core::SmartPtr<pindra::core::ModelObject> getNewValueOnClient(pindra::client::Client* client,
                                                                                bool& refused) = 0;
    // Whether the target is made from data in the request rather than found in the replica.
    virtual bool isNewValueNewObject() const { return false; }
};

} // namespace pindra::protocol
