#pragma once

#include "model-gen/pindra_protocol/Int32ProtocolValueBase.h"

namespace pindra::protocol {

class Int32ProtocolValue : public Int32ProtocolValueBase {
public:
    Int32ProtocolValue() = default;
    ~Int32ProtocolValue() override = default;

    // Assigns the members, inherited ones first.
    void initInt32ProtocolValue(int32_t value);
    static base::core::SmartPtr<Int32ProtocolValue> create(int32_t value);

    base::core::SmartPtr<base::core::Object> getValueAsObject(ClientOrServer* end) const override;
};

} // namespace pindra::protocol
