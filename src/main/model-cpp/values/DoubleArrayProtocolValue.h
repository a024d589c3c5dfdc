/*
 * A protocol value that holds a list of doubles. The constructor sets no list, so instances come
 * from create(), which passes the list on to the init method.
 */
#pragma once

#include "model-gen/pindra_protocol/DoubleArrayProtocolValueBase.h"

namespace pindra::protocol {

class DoubleArrayProtocolValue : public DoubleArrayProtocolValueBase {
public:
    DoubleArrayProtocolValue() = default;
    ~DoubleArrayProtocolValue() override = default;

    // Assigns the members, inherited ones first.
    void initDoubleArrayProtocolValue(std::vector<double> const& value);
    static base::core::SmartPtr<DoubleArrayProtocolValue> create(std::vector<double> const& value);

    base::core::SmartPtr<base::core::Object> getValueAsObject(ClientOrServer* end) const override;
};

} // namespace pindra::protocol
