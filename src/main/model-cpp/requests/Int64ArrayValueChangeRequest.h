#pragma once

#include "model-gen/pindra_protocol/Int64ArrayValueChangeRequestBase.h"

namespace pindra::protocol {

class Int64ArrayValueChangeRequest : public Int64ArrayValueChangeRequestBase {
public:
    Int64ArrayValueChangeRequest() = default;
    ~Int64ArrayValueChangeRequest() override = default;

    // Assigns the members, inherited ones first.
    void initInt64ArrayValueChangeRequest(int32_t objectId, int32_t propertyId, std::vector<int64_t> const& value);
    static base::core::SmartPtr<Int64ArrayValueChangeRequest> create(int32_t objectId, int32_t propertyId,
                                                                     std::vector<int64_t> const& value);

    // Hands the array to the attribute's do-set path (the model class's doSet hook, which sends nothing
    // back); a member of another kind or type is reported and left alone.
    void updateClientValue(pindra::client::Client* client, pindra::core::Member* member) override;
};

} // namespace pindra::protocol
