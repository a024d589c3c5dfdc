#include "src/main/model-cpp/values/Int16ProtocolValue.h"

#include "base/core/BoxedValues.h"
#include "pindra/protocol/ModelObjectFactory.h"

namespace pindra::protocol {

void Int16ProtocolValue::initInt16ProtocolValue(int32_t value) {
    initProtocolValue();
    initInt16ProtocolValueProperties(value);
}

base::core::SmartPtr<Int16ProtocolValue> Int16ProtocolValue::create(int32_t value) {
    return createModelObject<Int16ProtocolValue>(&Int16ProtocolValue::initInt16ProtocolValue, value);
}

base::core::SmartPtr<base::core::Object> Int16ProtocolValue::getValueAsObject(ClientOrServer* /*end*/) const {
    return new base::core::Int16(static_cast<int16_t>(getValue()));
}

} // namespace pindra::protocol
