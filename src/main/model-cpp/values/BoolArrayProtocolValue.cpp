/*
 * Wraps a list of booleans as a protocol value: create() hands the init method and the list to the
 * model object factory, and getValueAsObject() turns the stored list into a base library object.
 */
#include "src/main/model-cpp/values/BoolArrayProtocolValue.h"

#include "base/core/Vector.h"
#include "pindra/protocol/ModelObjectFactory.h"

namespace pindra::protocol {

void BoolArrayProtocolValue::initBoolArrayProtocolValue(std::vector<bool> const& value) {
    initProtocolValue();
    initBoolArrayProtocolValueProperties(value);
}

base::core::SmartPtr<BoolArrayProtocolValue> BoolArrayProtocolValue::create(std::vector<bool> const& value) {
    return createModelObject<BoolArrayProtocolValue>(&BoolArrayProtocolValue::initBoolArrayProtocolValue, value);
}

base::core::SmartPtr<base::core::Object> BoolArrayProtocolValue::getValueAsObject(ClientOrServer* /*end*/) const {
    // Each call makes a new Vector, so two results for the same value are distinct objects.
    return new base::core::Vector<bool>(getValue());
}

} // namespace pindra::protocol
