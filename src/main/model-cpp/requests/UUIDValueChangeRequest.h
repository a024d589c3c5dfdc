#pragma once

#include "model-gen/pindra_protocol/UUIDValueChangeRequestBase.h"

namespace pindra::protocol {

class UUIDValueChangeRequest : public UUIDValueChangeRequestBase {
public:
    UUIDValueChangeRequest() = default;
    ~UUIDValueChangeRequest() override = default;

    // Assigns the members, inherited ones first.
    void initUUIDValueChangeRequest(int32_t objectId, int32_t propertyId, base::core::UUID const& value);
    static base::core::SmartPtr<UUIDValueChangeRequest> create(int32_t objectId, int32_t propertyId,
                                                               base::core::UUID const& value);

    // Hands the value to the attribute's do-set path (the model class's doSet hook, which sends nothing
    // back); a member of another kind or type is reported and left alone.
    void updateClientValue(pindra::client::Client* client, pindra::core::Member* member) override;
};

} // namespace pindra::protocol
