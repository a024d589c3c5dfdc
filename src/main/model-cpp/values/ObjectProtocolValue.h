#pragma once

#include "model-gen/pindra_protocol/ObjectProtocolValueBase.h"

namespace pindra::protocol {

class ObjectProtocolValue : public ObjectProtocolValueBase {
public:
    ObjectProtocolValue() = default;
    ~ObjectProtocolValue() override = default;

    // Assigns the members, inherited ones first.
    void initObjectProtocolValue(std::vector<unsigned char> const& objectData);
    static base::core::SmartPtr<ObjectProtocolValue> create(std::vector<unsigned char> const& objectData);

    base::core::SmartPtr<base::core::Object> getValueAsObject(ClientOrServer* end) const override;
};

} // namespace pindra::protocol
