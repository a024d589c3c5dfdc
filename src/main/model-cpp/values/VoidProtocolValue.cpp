#include "src/main/model-cpp/values/VoidProtocolValue.h"

#include "pindra/protocol/ModelObjectFactory.h"

namespace pindra::protocol {

void VoidProtocolValue::initVoidProtocolValue() {
    initProtocolValue();
}

base::core::SmartPtr<VoidProtocolValue> VoidProtocolValue::create() {
    return createModelObject<VoidProtocolValue>(&VoidProtocolValue::initVoidProtocolValue);
}

base::core::SmartPtr<base::core::Object> VoidProtocolValue::getValueAsObject(ClientOrServer* /*end*/) const {
    return nullptr;
}

} // namespace pindra::protocol
