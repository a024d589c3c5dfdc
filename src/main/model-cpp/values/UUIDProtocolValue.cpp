#include "src/main/model-cpp/values/UUIDProtocolValue.h"

#include "base/core/Value.h"
#include "pindra/protocol/ModelObjectFactory.h"

namespace pindra::protocol {

void UUIDProtocolValue::initUUIDProtocolValue(base::core::UUID const& value) {
    initProtocolValue();
    initUUIDProtocolValueProperties(value);
}

base::core::SmartPtr<UUIDProtocolValue> UUIDProtocolValue::create(base::core::UUID const& value) {
    return createModelObject<UUIDProtocolValue>(&UUIDProtocolValue::initUUIDProtocolValue, value);
}

base::core::SmartPtr<base::core::Object> UUIDProtocolValue::getValueAsObject(ClientOrServer* /*end*/) const {
    return new base::core::Value<base::core::UUID>(getValue());
}

} // namespace pindra::protocol
