#include "src/main/model-cpp/values/StringArrayProtocolValue.h"

#include "base/core/Vector.h"
#include "pindra/protocol/ModelObjectFactory.h"

namespace pindra::protocol {

void StringArrayProtocolValue::initStringArrayProtocolValue(std::vector<base::core::String> const& value) {
    initProtocolValue();
    initStringArrayProtocolValueProperties(value);
}

base::core::SmartPtr<StringArrayProtocolValue>
StringArrayProtocolValue::create(std::vector<base::core::String> const& value) {
    return createModelObject<StringArrayProtocolValue>(&StringArrayProtocolValue::initStringArrayProtocolValue, value);
}

base::core::SmartPtr<base::core::Object> StringArrayProtocolValue::getValueAsObject(ClientOrServer* /*end*/) const {
    return new base::core::Vector<base::core::String>(getValue());
}

} // namespace pindra::protocol
