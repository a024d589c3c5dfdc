#include "src/main/model-cpp/values/ObjectProtocolValue.h"

#include "base/core/Assert.h"
#include "base/core/Exception.h"
#include "pindra/core/Model.h"
#include "pindra/core/ModelObject.h"
#include "pindra/protocol/ClientOrServer.h"
#include "pindra/protocol/ModelObjectFactory.h"

namespace pindra::protocol {

void ObjectProtocolValue::initObjectProtocolValue(std::vector<unsigned char> const& objectData) {
    initProtocolValue();
    initObjectProtocolValueProperties(objectData);
}

base::core::SmartPtr<ObjectProtocolValue> ObjectProtocolValue::create(std::vector<unsigned char> const& objectData) {
    return createModelObject<ObjectProtocolValue>(&ObjectProtocolValue::initObjectProtocolValue, objectData);
}

base::core::SmartPtr<base::core::Object> ObjectProtocolValue::getValueAsObject(ClientOrServer* end) const {
    // A new object, never one of the receiver's tree. The bytes are the peer's: whatever the reader
    // rejects (an unknown class, a cut-off stream, bad text) is reported and gives no object, so that a
    // bad argument or answer cannot stop the engine.
    try {
        return end->getModel()->readObject(getObjectData(), end->getReadOptions());
    } catch (base::core::Exception const& e) {
        QUENDA_ASSERT_FAILED(
            base::core::StringBuilder("Unsupported operation: Could not read object value sent by server: ") +
            e.getMessage());
    }
    return nullptr;
}

} // namespace pindra::protocol
