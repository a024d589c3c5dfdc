#pragma once

#include "model-gen/pindra_protocol/Int32ArrayValueChangeRequestBase.h"

namespace pindra::protocol {

class Int32ArrayValueChangeRequest : public Int32ArrayValueChangeRequestBase {
public:
    Int32ArrayValueChangeRequest() = default;
    ~Int32ArrayValueChangeRequest() override = default;

    // Assigns the members, inherited ones first.
    void initInt32ArrayValueChangeRequest(int32_t objectId, int32_t propertyId, std::vector<int32_t> const& value);
    static base::core::SmartPtr<Int32ArrayValueChangeRequest> create(int32_t objectId, int32_t propertyId,
                                                                     std::vector<int32_t> const& value);

    // Hands the array to the attribute's do-set path (the model class's doSet hook, which sends nothing
    // back); a member of another kind or type is reported and left alone.
    void updateClientValue(pindra::client::Client* client, pindra::core::Member* member) override;
};

} // namespace pindra::protocol
