#pragma once

#include "model-gen/pindra_protocol/ByteArrayValueChangeRequestBase.h"

namespace pindra::protocol {

class ByteArrayValueChangeRequest : public ByteArrayValueChangeRequestBase {
public:
    ByteArrayValueChangeRequest() = default;
    ~ByteArrayValueChangeRequest() override = default;

    // Assigns the members, inherited ones first.
    void initByteArrayValueChangeRequest(int32_t objectId, int32_t propertyId, std::vector<unsigned char> const& value);
    static base::core::SmartPtr<ByteArrayValueChangeRequest> create(int32_t objectId, int32_t propertyId,
                                                                    std::vector<unsigned char> const& value);

    // Hands the array to the attribute's do-set path (the model class's doSet hook, which sends nothing
    // back); a member of another kind or type is reported and left alone.
    void updateClientValue(pindra::client::Client* client, pindra::core::Member* member) override;
};

} // namespace pindra::protocol
