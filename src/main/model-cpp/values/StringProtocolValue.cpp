#include "src/main/model-cpp/values/StringProtocolValue.h"

#include "base/core/Value.h"
#include "pindra/protocol/ModelObjectFactory.h"

namespace pindra::protocol {

void StringProtocolValue::initStringProtocolValue(base::core::String const& value) {
    initProtocolValue();
    initStringProtocolValueProperties(value);
}

base::core::SmartPtr<StringProtocolValue> StringProtocolValue::create(base::core::String const& value) {
    return createModelObject<StringProtocolValue>(&StringProtocolValue::initStringProtocolValue, value);
}

base::core::SmartPtr<base::core::Object> StringProtocolValue::getValueAsObject(ClientOrServer* /*end*/) const {
    return new base::core::Value<base::core::String>(getValue());
}

} // namespace pindra::protocol
