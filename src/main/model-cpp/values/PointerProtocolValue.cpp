#include "src/main/model-cpp/values/PointerProtocolValue.h"

#include "base/core/Assert.h"
#include "pindra/core/ModelObject.h"
#include "pindra/protocol/ClientOrServer.h"
#include "pindra/protocol/ModelObjectFactory.h"

namespace pindra::protocol {

void PointerProtocolValue::initPointerProtocolValue(int32_t pointerId) {
    initProtocolValue();
    initPointerProtocolValueProperties(pointerId);
}

base::core::SmartPtr<PointerProtocolValue> PointerProtocolValue::create(int32_t pointerId) {
    return createModelObject<PointerProtocolValue>(&PointerProtocolValue::initPointerProtocolValue, pointerId);
}

base::core::SmartPtr<base::core::Object> PointerProtocolValue::getValueAsObject(ClientOrServer* end) const {
    pindra::core::ModelObject* object = end->getObjectWithId(getPointerId());
    QUENDA_ASSERT(object != nullptr, base::core::StringBuilder("No object found with id ") + getPointerId());
    return object;
}

} // namespace pindra::protocol
