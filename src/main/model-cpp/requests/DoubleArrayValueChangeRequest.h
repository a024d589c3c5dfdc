#pragma once

#include "model-gen/pindra_protocol/DoubleArrayValueChangeRequestBase.h"

namespace pindra::protocol {

class DoubleArrayValueChangeRequest : public DoubleArrayValueChangeRequestBase {
public:
    DoubleArrayValueChangeRequest() = default;
    ~DoubleArrayValueChangeRequest() override = default;

    // Assigns the members, inherited ones first.
    void initDoubleArrayValueChangeRequest(int32_t objectId, int32_t propertyId, std::vector<double> const& value);
    static base::core::SmartPtr<DoubleArrayValueChangeRequest> create(int32_t objectId, int32_t propertyId,
                                                                      std::vector<double> const& value);

    // Hands the array to the attribute's do-set path (the model class's doSet hook, which sends nothing
    // back); a member of another kind or type is reported and left alone.
    void updateClientValue(pindra::client::Client* client, pindra::core::Member* member) override;
};

} // namespace pindra::protocol
