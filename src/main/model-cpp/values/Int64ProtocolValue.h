#pragma once

#include "model-gen/pindra_protocol/Int64ProtocolValueBase.h"

namespace pindra::protocol {

class Int64ProtocolValue : public Int64ProtocolValueBase {
public:
    Int64ProtocolValue() = default;
    ~Int64ProtocolValue() override = default;

    // Assigns the members, inherited ones first.
    void initInt64ProtocolValue(int64_t value);
    static base::core::SmartPtr<Int64ProtocolValue> create(int64_t value);

    base::core::SmartPtr<base::core::Object> getValueAsObject(ClientOrServer* end) const override;
};

} // namespace pindra::protocol
