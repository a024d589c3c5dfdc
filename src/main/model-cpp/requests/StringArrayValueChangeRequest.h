#pragma once

#include "model-gen/pindra_protocol/StringArrayValueChangeRequestBase.h"

namespace pindra::protocol {

class StringArrayValueChangeRequest : public StringArrayValueChangeRequestBase {
public:
    StringArrayValueChangeRequest() = default;
    ~StringArrayValueChangeRequest() override = default;

    // Assigns the members, inherited ones first.
    void initStringArrayValueChangeRequest(int32_t objectId, int32_t propertyId,
                                           std::vector<base::core::String> const& value);
    static base::core::SmartPtr<StringArrayValueChangeRequest> create(int32_t objectId, int32_t propertyId,
                                                                      std::vector<base::core::String> const& value);

    // Hands the array to the attribute's do-set path (the model class's doSet hook, which sends nothing
    // back); a member of another kind or type is reported and left alone.
    void updateClientValue(pindra::client::Client* client, pindra::core::Member* member) override;
};

} // namespace pindra::protocol
