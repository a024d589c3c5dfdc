/*
 * A protocol value that names an enumeration constant by enumeration name and value id instead of
 * holding the constant itself. Turning it into an object therefore needs an end whose model can be
 * searched.
 */
#pragma once

#include "model-gen/pindra_protocol/EnumValueProtocolValueBase.h"

namespace pindra::protocol {

class EnumValueProtocolValue : public EnumValueProtocolValueBase {
public:
    EnumValueProtocolValue() = default;
    ~EnumValueProtocolValue() override = default;

    // Assigns the members, inherited ones first.
    void initEnumValueProtocolValue(base::core::String const& enumName, int32_t enumValueId);
    static base::core::SmartPtr<EnumValueProtocolValue> create(base::core::String const& enumName, int32_t enumValueId);

    base::core::SmartPtr<base::core::Object> getValueAsObject(ClientOrServer* end) const override;
};

} // namespace pindra::protocol
