#include "src/main/model-cpp/values/Int16ArrayProtocolValue.h"

#include "base/core/Vector.h"
#include "pindra/protocol/ModelObjectFactory.h"

namespace pindra::protocol {

void Int16ArrayProtocolValue::initInt16ArrayProtocolValue(std::vector<int16_t> const& value) {
    initProtocolValue();
    initInt16ArrayProtocolValueProperties(value);
}

base::core::SmartPtr<Int16ArrayProtocolValue> Int16ArrayProtocolValue::create(std::vector<int16_t> const& value) {
    return createModelObject<Int16ArrayProtocolValue>(&Int16ArrayProtocolValue::initInt16ArrayProtocolValue, value);
}

base::core::SmartPtr<base::core::Object> Int16ArrayProtocolValue::getValueAsObject(ClientOrServer* /*end*/) const {
    return new base::core::Vector<int16_t>(getValue());
}

} // namespace pindra::protocol
