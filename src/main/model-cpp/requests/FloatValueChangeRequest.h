#pragma once

#include "model-gen/pindra_protocol/FloatValueChangeRequestBase.h"

namespace pindra::protocol {

class FloatValueChangeRequest : public FloatValueChangeRequestBase {
public:
    FloatValueChangeRequest() = default;
    ~FloatValueChangeRequest() override = default;

    // Assigns the members, inherited ones first.
    void initFloatValueChangeRequest(int32_t objectId, int32_t propertyId, float value);
    static base::core::SmartPtr<FloatValueChangeRequest> create(int32_t objectId, int32_t propertyId, float value);

    // Hands the value to the attribute's do-set path (the model class's doSet hook, which sends nothing
    // back); a member of another kind or type is reported and left alone.
    void updateClientValue(pindra::client::Client* client, pindra::core::Member* member) override;
};

} // namespace pindra::protocol
