#pragma once

#include "model-gen/pindra_protocol/Int16ArrayValueChangeRequestBase.h"

namespace pindra::protocol {

class Int16ArrayValueChangeRequest : public Int16ArrayValueChangeRequestBase {
public:
    Int16ArrayValueChangeRequest() = default;
    ~Int16ArrayValueChangeRequest() override = default;

    // Assigns the members, inherited ones first.
    void initInt16ArrayValueChangeRequest(int32_t objectId, int32_t propertyId, std::vector<int16_t> const& value);
    static base::core::SmartPtr<Int16ArrayValueChangeRequest> create(int32_t objectId, int32_t propertyId,
                                                                     std::vector<int16_t> const& value);

    // Hands the array to the attribute's do-set path (the model class's doSet hook, which sends nothing
    // back); a member of another kind or type is reported and left alone.
    void updateClientValue(pindra::client::Client* client, pindra::core::Member* member) override;
};

} // namespace pindra::protocol
