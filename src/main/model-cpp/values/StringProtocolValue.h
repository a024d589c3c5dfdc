#pragma once

#include "model-gen/pindra_protocol/StringProtocolValueBase.h"

namespace pindra::protocol {

class StringProtocolValue : public StringProtocolValueBase {
public:
    StringProtocolValue() = default;
    ~StringProtocolValue() override = default;

    // Assigns the members, inherited ones first.
    void initStringProtocolValue(base::core::String const& value);
    static base::core::SmartPtr<StringProtocolValue> create(base::core::String const& value);

    base::core::SmartPtr<base::core::Object> getValueAsObject(ClientOrServer* end) const override;
};

} // namespace pindra::protocol
