/*
 * Wraps a list of floats as a protocol value: create() hands the init method and the list to the
 * model object factory, and getValueAsObject() turns the stored list into a base library object.
 */
#include "src/main/model-cpp/values/FloatArrayProtocolValue.h"

#include "base/core/Vector.h"
#include "pindra/protocol/ModelObjectFactory.h"

namespace pindra::protocol {

void FloatArrayProtocolValue::initFloatArrayProtocolValue(std::vector<float> const& value) {
    initProtocolValue();
    initFloatArrayProtocolValueProperties(value);
}

base::core::SmartPtr<FloatArrayProtocolValue> FloatArrayProtocolValue::create(std::vector<float> const& value) {
    return createModelObject<FloatArrayProtocolValue>(&FloatArrayProtocolValue::initFloatArrayProtocolValue, value);
}

base::core::SmartPtr<base::core::Object> FloatArrayProtocolValue::getValueAsObject(ClientOrServer* /*end*/) const {
    // The elements stay single precision; nothing is widened to double.
    return new base::core::Vector<float>(getValue());
}

} // namespace pindra::protocol
