/*
 * A protocol value for a single byte. It is created from an int32_t with no range check in
 * create() or the init method; narrowing waits until getValueAsObject().
 */
#pragma once

#include "model-gen/pindra_protocol/ByteProtocolValueBase.h"

namespace pindra::protocol {

class ByteProtocolValue : public ByteProtocolValueBase {
public:
    ByteProtocolValue() = default;
    ~ByteProtocolValue() override = default;

    // Assigns the members, inherited ones first.
    void initByteProtocolValue(int32_t value);
    static base::core::SmartPtr<ByteProtocolValue> create(int32_t value);

    base::core::SmartPtr<base::core::Object> getValueAsObject(ClientOrServer* end) const override;
};

} // namespace pindra::protocol
