#include "src/main/model-cpp/values/Int32ArrayProtocolValue.h"

#include "base/core/Vector.h"
#include "pindra/protocol/ModelObjectFactory.h"

namespace pindra::protocol {

void Int32ArrayProtocolValue::initInt32ArrayProtocolValue(std::vector<int32_t> const& value) {
    initProtocolValue();
    initInt32ArrayProtocolValueProperties(value);
}

base::core::SmartPtr<Int32ArrayProtocolValue> Int32ArrayProtocolValue::create(std::vector<int32_t> const& value) {
    return createModelObject<Int32ArrayProtocolValue>(&Int32ArrayProtocolValue::initInt32ArrayProtocolValue, value);
}

base::core::SmartPtr<base::core::Object> Int32ArrayProtocolValue::getValueAsObject(ClientOrServer* /*end*/) const {
    return new base::core::Vector<int32_t>(getValue());
}

} // namespace pindra::protocol
