#pragma once

#include "model-gen/pindra_protocol/Int16ArrayProtocolValueBase.h"

namespace pindra::protocol {

class Int16ArrayProtocolValue : public Int16ArrayProtocolValueBase {
public:
    Int16ArrayProtocolValue() = default;
    ~Int16ArrayProtocolValue() override = default;

    // Assigns the members, inherited ones first.
    void initInt16ArrayProtocolValue(std::vector<int16_t> const& value);
    static base::core::SmartPtr<Int16ArrayProtocolValue> create(std::vector<int16_t> const& value);

    base::core::SmartPtr<base::core::Object> getValueAsObject(ClientOrServer* end) const override;
};

} // namespace pindra::protocol
