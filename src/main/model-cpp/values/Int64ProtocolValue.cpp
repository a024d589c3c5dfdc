#include "src/main/model-cpp/values/Int64ProtocolValue.h"

#include "base/core/BoxedValues.h"
#include "pindra/protocol/ModelObjectFactory.h"

namespace pindra::protocol {

void Int64ProtocolValue::initInt64ProtocolValue(int64_t value) {
    initProtocolValue();
    initInt64ProtocolValueProperties(value);
}

base::core::SmartPtr<Int64ProtocolValue> Int64ProtocolValue::create(int64_t value) {
    return createModelObject<Int64ProtocolValue>(&Int64ProtocolValue::initInt64ProtocolValue, value);
}

base::core::SmartPtr<base::core::Object> Int64ProtocolValue::getValueAsObject(ClientOrServer* /*end*/) const {
    return new base::core::Int64(getValue());
}

} // namespace pindra::protocol
