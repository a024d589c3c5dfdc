/*
 * A protocol value that holds a list of unsigned bytes. The constructor sets no list, so instances
 * come from create(), which passes the list on to the init method.
 */
#pragma once

#include "model-gen/pindra_protocol/ByteArrayProtocolValueBase.h"

namespace pindra::protocol {

class ByteArrayProtocolValue : public ByteArrayProtocolValueBase {
public:
    ByteArrayProtocolValue() = default;
    ~ByteArrayProtocolValue() override = default;

    // Assigns the members, inherited ones first.
    void initByteArrayProtocolValue(std::vector<unsigned char> const& value);
    static base::core::SmartPtr<ByteArrayProtocolValue> create(std::vector<unsigned char> const& value);

    base::core::SmartPtr<base::core::Object> getValueAsObject(ClientOrServer* end) const override;
};

} // namespace pindra::protocol
