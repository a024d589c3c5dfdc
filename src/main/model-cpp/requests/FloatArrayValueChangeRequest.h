#pragma once

#include "model-gen/pindra_protocol/FloatArrayValueChangeRequestBase.h"

namespace pindra::protocol {

class FloatArrayValueChangeRequest : public FloatArrayValueChangeRequestBase {
public:
    FloatArrayValueChangeRequest() = default;
    ~FloatArrayValueChangeRequest() override = default;

    // Assigns the members, inherited ones first.
    void initFloatArrayValueChangeRequest(int32_t objectId, int32_t propertyId, std::vector<float> const& value);
    static base::core::SmartPtr<FloatArrayValueChangeRequest> create(int32_t objectId, int32_t propertyId,
                                                                     std::vector<float> const& value);

    // Hands the array to the attribute's do-set path (the model class's doSet hook, which sends nothing
    // back); a member of another kind or type is reported and left alone.
    void updateClientValue(pindra::client::Client* client, pindra::core::Member* member) override;
};

} // namespace pindra::protocol
