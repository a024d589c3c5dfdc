#pragma once

#include "model-gen/pindra_protocol/Int32ValueChangeRequestBase.h"

namespace pindra::protocol {

class Int32ValueChangeRequest : public Int32ValueChangeRequestBase {
public:
    Int32ValueChangeRequest() = default;
    ~Int32ValueChangeRequest() override = default;

    // Assigns the members, inherited ones first.
    void initInt32ValueChangeRequest(int32_t objectId, int32_t propertyId, int32_t value);
    static base::core::SmartPtr<Int32ValueChangeRequest> create(int32_t objectId, int32_t propertyId, int32_t value);

    // Hands the value to the attribute's do-set path (the model class's doSet hook, which sends nothing
    // back); a member of another kind or type is reported and left alone.
    void updateClientValue(pindra::client::Client* client, pindra::core::Member* member) override;
};

} // namespace pindra::protocol
