#pragma once

#include "model-gen/pindra_protocol/PointerProtocolValueBase.h"

namespace pindra::protocol {

class PointerProtocolValue : public PointerProtocolValueBase {
public:
    PointerProtocolValue() = default;
    ~PointerProtocolValue() override = default;

    // Assigns the members, inherited ones first.
    void initPointerProtocolValue(int32_t pointerId);
    static base::core::SmartPtr<PointerProtocolValue> create(int32_t pointerId);

    base::core::SmartPtr<base::core::Object> getValueAsObject(ClientOrServer* end) const override;
};

} // namespace pindra::protocol
