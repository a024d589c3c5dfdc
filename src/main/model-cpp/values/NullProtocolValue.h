#pragma once

#include "model-gen/pindra_protocol/NullProtocolValueBase.h"

namespace pindra::protocol {

class NullProtocolValue : public NullProtocolValueBase {
public:
    NullProtocolValue() = default;
    ~NullProtocolValue() override = default;

    // Assigns the members, inherited ones first.
    void initNullProtocolValue();
    static base::core::SmartPtr<NullProtocolValue> create();

    base::core::SmartPtr<base::core::Object> getValueAsObject(ClientOrServer* end) const override;
};

} // namespace pindra::protocol
