#include "src/main/model-cpp/values/Int32ProtocolValue.h"

#include "base/core/BoxedValues.h"
#include "pindra/protocol/ModelObjectFactory.h"

namespace pindra::protocol {

void Int32ProtocolValue::initInt32ProtocolValue(int32_t value) {
    initProtocolValue();
    initInt32ProtocolValueProperties(value);
}

base::core::SmartPtr<Int32ProtocolValue> Int32ProtocolValue::create(int32_t value) {
    return createModelObject<Int32ProtocolValue>(&Int32ProtocolValue::initInt32ProtocolValue, value);
}

base::core::SmartPtr<base::core::Object> Int32ProtocolValue::getValueAsObject(ClientOrServer* /*end*/) const {
    return new base::core::Int32(getValue());
}

} // namespace pindra::protocol
