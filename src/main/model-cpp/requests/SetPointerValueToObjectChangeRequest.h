#pragma once

#include "model-gen/pindra_protocol/SetPointerValueToObjectChangeRequestBase.h"

namespace pindra::protocol {

class SetPointerValueToObjectChangeRequest : public SetPointerValueToObjectChangeRequestBase {
public:
    SetPointerValueToObjectChangeRequest() = default;
    ~SetPointerValueToObjectChangeRequest() override = default;

    // Assigns the members, inherited ones first.
    void initSetPointerValueToObjectChangeRequest(int32_t objectId, int32_t propertyId, int32_t toObjectId);
    static base::core::SmartPtr<SetPointerValueToObjectChangeRequest> create(int32_t objectId, int32_t propertyId,
                                                                             int32_t toObjectId);

    // The replica's object with "to_object_id".
    base::core::SmartPtr<pindra::core::ModelObject> getNewValueOnClient(pindra::client::Client* client,
                                                                        bool& refused) override;
};

} // namespace pindra::protocol
