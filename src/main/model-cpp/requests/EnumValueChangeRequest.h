#pragma once

#include "model-gen/pindra_protocol/EnumValueChangeRequestBase.h"

namespace pindra::protocol {

class EnumValueChangeRequest : public EnumValueChangeRequestBase {
public:
    EnumValueChangeRequest() = default;
    ~EnumValueChangeRequest() override = default;

    // Assigns the members, inherited ones first.
    void initEnumValueChangeRequest(int32_t objectId, int32_t propertyId, int32_t enumValueId);
    static base::core::SmartPtr<EnumValueChangeRequest> create(int32_t objectId, int32_t propertyId,
                                                               int32_t enumValueId);

    // Sets the attribute to its enumeration's value with the id, whatever its position; an id that names
    // no value of the attribute's enumeration is reported and left alone.
    void updateClientValue(pindra::client::Client* client, pindra::core::Member* member) override;
};

} // namespace pindra::protocol
