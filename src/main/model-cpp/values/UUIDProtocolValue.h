#pragma once

#include "model-gen/pindra_protocol/UUIDProtocolValueBase.h"

namespace pindra::protocol {

class UUIDProtocolValue : public UUIDProtocolValueBase {
public:
    UUIDProtocolValue() = default;
    ~UUIDProtocolValue() override = default;

    // Assigns the members, inherited ones first.
    void initUUIDProtocolValue(base::core::UUID const& value);
    static base::core::SmartPtr<UUIDProtocolValue> create(base::core::UUID const& value);

    base::core::SmartPtr<base::core::Object> getValueAsObject(ClientOrServer* end) const override;
};

} // namespace pindra::protocol
