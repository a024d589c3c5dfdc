#pragma once

#include "model-gen/pindra_protocol/SetPointerValueToNullChangeRequestBase.h"

namespace pindra::protocol {

class SetPointerValueToNullChangeRequest : public SetPointerValueToNullChangeRequestBase {
public:
    SetPointerValueToNullChangeRequest() = default;
    ~SetPointerValueToNullChangeRequest() override = default;

    // Assigns the members, inherited ones first.
    void initSetPointerValueToNullChangeRequest(int32_t objectId, int32_t propertyId);
    static base::core::SmartPtr<SetPointerValueToNullChangeRequest> create(int32_t objectId, int32_t propertyId);

    base::core::SmartPtr<pindra::core::ModelObject> getNewValueOnClient(pindra::client::Client*, bool&) override {
        return nullptr;
    }
};

} // namespace pindra::protocol
