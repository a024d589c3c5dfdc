#include "src/main/model-cpp/values/Int64ArrayProtocolValue.h"

#include "base/core/Vector.h"
#include "pindra/protocol/ModelObjectFactory.h"

namespace pindra::protocol {

void Int64ArrayProtocolValue::initInt64ArrayProtocolValue(std::vector<int64_t> const& value) {
    initProtocolValue();
    initInt64ArrayProtocolValueProperties(value);
}

base::core::SmartPtr<Int64ArrayProtocolValue> Int64ArrayProtocolValue::create(std::vector<int64_t> const& value) {
    return createModelObject<Int64ArrayProtocolValue>(&Int64ArrayProtocolValue::initInt64ArrayProtocolValue, value);
}

base::core::SmartPtr<base::core::Object> Int64ArrayProtocolValue::getValueAsObject(ClientOrServer* /*end*/) const {
    return new base::core::Vector<int64_t>(getValue());
}

} // namespace pindra::protocol
