#pragma once

#include "model-gen/pindra_protocol/Int32ArrayProtocolValueBase.h"

namespace pindra::protocol {

class Int32ArrayProtocolValue : public Int32ArrayProtocolValueBase {
public:
    Int32ArrayProtocolValue() = default;
    ~Int32ArrayProtocolValue() override = default;

    // Assigns the members, inherited ones first.
    void initInt32ArrayProtocolValue(std::vector<int32_t> const& value);
    static base::core::SmartPtr<Int32ArrayProtocolValue> create(std::vector<int32_t> const& value);

    base::core::SmartPtr<base::core::Object> getValueAsObject(ClientOrServer* end) const override;
};

} // namespace pindra::protocol
