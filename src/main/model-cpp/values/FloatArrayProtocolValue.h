#pragma once

#include "model-gen/pindra_protocol/FloatArrayProtocolValueBase.h"

namespace pindra::protocol {

class FloatArrayProtocolValue : public FloatArrayProtocolValueBase {
public:
    FloatArrayProtocolValue() = default;
    ~FloatArrayProtocolValue() override = default;

    // Assigns the members, inherited ones first.
    void initFloatArrayProtocolValue(std::vector<float> const& value);
    static base::core::SmartPtr<FloatArrayProtocolValue> create(std::vector<float> const& value);

    base::core::SmartPtr<base::core::Object> getValueAsObject(ClientOrServer* end) const override;
};

} // namespace pindra::protocol
