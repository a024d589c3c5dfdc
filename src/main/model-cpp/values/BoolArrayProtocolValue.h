/*
 * A protocol value that holds a list of booleans. The constructor sets no list, so instances come
 * from create(), which passes the list on to the init method.
 */
#pragma once

#include "model-gen/pindra_protocol/BoolArrayProtocolValueBase.h"

namespace pindra::protocol {

class BoolArrayProtocolValue : public BoolArrayProtocolValueBase {
public:
    BoolArrayProtocolValue() = default;
    ~BoolArrayProtocolValue() override = default;

    // Assigns the members, inherited ones first.
    void initBoolArrayProtocolValue(std::vector<bool> const& value);
    static base::core::SmartPtr<BoolArrayProtocolValue> create(std::vector<bool> const& value);

    base::core::SmartPtr<base::core::Object> getValueAsObject(ClientOrServer* end) const override;
};

} // namespace pindra::protocol
