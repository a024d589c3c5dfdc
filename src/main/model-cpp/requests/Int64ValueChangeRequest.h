#pragma once

#include "model-gen/pindra_protocol/Int64ValueChangeRequestBase.h"

namespace pindra::protocol {

class Int64ValueChangeRequest : public Int64ValueChangeRequestBase {
public:
    Int64ValueChangeRequest() = default;
    ~Int64ValueChangeRequest() override = default;

    // Assigns the members, inherited ones first.
    void initInt64ValueChangeRequest(int32_t objectId, int32_t propertyId, int64_t value);
    static base::core::SmartPtr<Int64ValueChangeRequest> create(int32_t objectId, int32_t propertyId, int64_t value);

    // Hands the value to the attribute's do-set path (the model class's doSet hook, which sends nothing
    // back); a member of another kind or type is reported and left alone.
    void updateClientValue(pindra::client::Client* client, pindra::core::Member* member) override;
};

} // namespace pindra::protocol
