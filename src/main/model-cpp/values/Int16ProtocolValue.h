#pragma once

#include "model-gen/pindra_protocol/Int16ProtocolValueBase.h"

namespace pindra::protocol {

class Int16ProtocolValue : public Int16ProtocolValueBase {
public:
    Int16ProtocolValue() = default;
    ~Int16ProtocolValue() override = default;

    // Assigns the members, inherited ones first.
    void initInt16ProtocolValue(int32_t value);
    static base::core::SmartPtr<Int16ProtocolValue> create(int32_t value);

    base::core::SmartPtr<base::core::Object> getValueAsObject(ClientOrServer* end) const override;
};

} // namespace pindra::protocol
