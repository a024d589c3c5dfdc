#pragma once

#include "model-gen/pindra_protocol/BoolArrayValueChangeRequestBase.h"

namespace pindra::protocol {

class BoolArrayValueChangeRequest : public BoolArrayValueChangeRequestBase {
public:
    BoolArrayValueChangeRequest() = default;
    ~BoolArrayValueChangeRequest() override = default;

    // Assigns the members, inherited ones first.
    void initBoolArrayValueChangeRequest(int32_t objectId, int32_t propertyId, std::vector<bool> const& value);
    static base::core::SmartPtr<BoolArrayValueChangeRequest> create(int32_t objectId, int32_t propertyId,
                                                                    std::vector<bool> const& value);

    // Hands the array to the attribute's do-set path (the model class's doSet hook, which sends nothing
    // back); a member of another kind or type is reported and left alone.
    void updateClientValue(pindra::client::Client* client, pindra::core::Member* member) override;
};

} // namespace pindra::protocol
