#pragma once

#include "model-gen/pindra_protocol/BoolValueChangeRequestBase.h"

namespace pindra::protocol {

class BoolValueChangeRequest : public BoolValueChangeRequestBase {
public:
    BoolValueChangeRequest() = default;
    ~BoolValueChangeRequest() override = default;

    // Assigns the members, inherited ones first.
    void initBoolValueChangeRequest(int32_t objectId, int32_t propertyId, bool value);
    static base::core::SmartPtr<BoolValueChangeRequest> create(int32_t objectId, int32_t propertyId, bool value);

    // Hands the value to the attribute's do-set path (the model class's doSet hook, which sends nothing
    // back); a member of another kind or type is reported and left alone.
    void updateClientValue(pindra::client::Client* client, pindra::core::Member* member) override;
};

} // namespace pindra::protocol
