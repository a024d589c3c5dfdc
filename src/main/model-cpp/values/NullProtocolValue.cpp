#include "src/main/model-cpp/values/NullProtocolValue.h"

#include "pindra/protocol/ModelObjectFactory.h"

namespace pindra::protocol {

void NullProtocolValue::initNullProtocolValue() {
    initProtocolValue();
}

base::core::SmartPtr<NullProtocolValue> NullProtocolValue::create() {
    return createModelObject<NullProtocolValue>(&NullProtocolValue::initNullProtocolValue);
}

base::core::SmartPtr<base::core::Object> NullProtocolValue::getValueAsObject(ClientOrServer* /*end*/) const {
    return nullptr;
}

} // namespace pindra::protocol
