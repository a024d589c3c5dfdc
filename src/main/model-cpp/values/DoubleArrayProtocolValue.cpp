/*
 * Wraps a list of doubles as a protocol value: create() hands the init method and the list to the
 * model object factory, and getValueAsObject() turns the stored list into a base library object.
 */
#include "src/main/model-cpp/values/DoubleArrayProtocolValue.h"

#include "base/core/Vector.h"
#include "pindra/protocol/ModelObjectFactory.h"

namespace pindra::protocol {

void DoubleArrayProtocolValue::initDoubleArrayProtocolValue(std::vector<double> const& value) {
    initProtocolValue();
    initDoubleArrayProtocolValueProperties(value);
}

base::core::SmartPtr<DoubleArrayProtocolValue> DoubleArrayProtocolValue::create(std::vector<double> const& value) {
    return createModelObject<DoubleArrayProtocolValue>(&DoubleArrayProtocolValue::initDoubleArrayProtocolValue, value);
}

base::core::SmartPtr<base::core::Object> DoubleArrayProtocolValue::getValueAsObject(ClientOrServer* /*end*/) const {
    // The new Vector is held by the returned SmartPtr; this value keeps no reference to it.
    return new base::core::Vector<double>(getValue());
}

} // namespace pindra::protocol
