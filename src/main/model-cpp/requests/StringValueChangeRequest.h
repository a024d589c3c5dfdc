#pragma once

#include "model-gen/pindra_protocol/StringValueChangeRequestBase.h"

namespace pindra::protocol {

class StringValueChangeRequest : public StringValueChangeRequestBase {
public:
    StringValueChangeRequest() = default;
    ~StringValueChangeRequest() override = default;

    // Assigns the members, inherited ones first.
    void initStringValueChangeRequest(int32_t objectId, int32_t propertyId, base::core::String const& value);
    static base::core::SmartPtr<StringValueChangeRequest> create(int32_t objectId, int32_t propertyId,
                                                                 base::core::String const& value);

    // Hands the value to the attribute's do-set path (the model class's doSet hook, which sends nothing
    // back); a member of another kind or type is reported and left alone.
    void updateClientValue(pindra::client::Client* client, pindra::core::Member* member) override;
};

} // namespace pindra::protocol
