#pragma once

#include "model-gen/pindra_protocol/StringArrayProtocolValueBase.h"

namespace pindra::protocol {

class StringArrayProtocolValue : public StringArrayProtocolValueBase {
public:
    StringArrayProtocolValue() = default;
    ~StringArrayProtocolValue() override = default;

    // Assigns the members, inherited ones first.
    void initStringArrayProtocolValue(std::vector<base::core::String> const& value);
    static base::core::SmartPtr<StringArrayProtocolValue> create(std::vector<base::core::String> const& value);

    base::core::SmartPtr<base::core::Object> getValueAsObject(ClientOrServer* end) const override;
};

} // namespace pindra::protocol
