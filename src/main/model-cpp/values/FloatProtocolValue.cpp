#include "src/main/model-cpp/values/FloatProtocolValue.h"

#include "base/core/BoxedValues.h"
#include "pindra/protocol/ModelObjectFactory.h"

namespace pindra::protocol {

void FloatProtocolValue::initFloatProtocolValue(float value) {
    initProtocolValue();
    initFloatProtocolValueProperties(value);
}

base::core::SmartPtr<FloatProtocolValue> FloatProtocolValue::create(float value) {
    return createModelObject<FloatProtocolValue>(&FloatProtocolValue::initFloatProtocolValue, value);
}

base::core::SmartPtr<base::core::Object> FloatProtocolValue::getValueAsObject(ClientOrServer* /*end*/) const {
    return new base::core::Float(getValue());
}

} // namespace pindra::protocol
