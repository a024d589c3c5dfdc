#pragma once

#include "model-gen/pindra_protocol/Int64ArrayProtocolValueBase.h"

namespace pindra::protocol {

class Int64ArrayProtocolValue : public Int64ArrayProtocolValueBase {
public:
    Int64ArrayProtocolValue() = default;
    ~Int64ArrayProtocolValue() override = default;

    // Assigns the members, inherited ones first.
    void initInt64ArrayProtocolValue(std::vector<int64_t> const& value);
    static base::core::SmartPtr<Int64ArrayProtocolValue> create(std::vector<int64_t> const& value);

    base::core::SmartPtr<base::core::Object> getValueAsObject(ClientOrServer* end) const override;
};

} // namespace pindra::protocol
