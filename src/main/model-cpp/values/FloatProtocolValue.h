#pragma once

#include "model-gen/pindra_protocol/FloatProtocolValueBase.h"

namespace pindra::protocol {

class FloatProtocolValue : public FloatProtocolValueBase {
public:
    FloatProtocolValue() = default;
    ~FloatProtocolValue() override = default;

    // Assigns the members, inherited ones first.
    void initFloatProtocolValue(float value);
    static base::core::SmartPtr<FloatProtocolValue> create(float value);

    base::core::SmartPtr<base::core::Object> getValueAsObject(ClientOrServer* end) const override;
};

} // namespace pindra::protocol
