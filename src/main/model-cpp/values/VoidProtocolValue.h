/*
 * Declares the protocol value for an answer without content: create() hands out a
 * reference-counted instance, and converting it at a connection end yields no object.
 */
#pragma once

#include "model-gen/pindra_protocol/VoidProtocolValueBase.h"

namespace pindra::protocol {

class VoidProtocolValue : public VoidProtocolValueBase {
public:
    VoidProtocolValue() = default;
    ~VoidProtocolValue() override = default;

    // Assigns the members, inherited ones first.
    void initVoidProtocolValue();
    static base::core::SmartPtr<VoidProtocolValue> create();

    base::core::SmartPtr<base::core::Object> getValueAsObject(ClientOrServer* end) const override;
};

} // namespace pindra::protocol
