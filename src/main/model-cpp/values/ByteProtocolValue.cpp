/*
 * Wraps one byte, passed in as a 32-bit integer, as a protocol value and boxes it as a signed
 * 8-bit object.
 */
#include "src/main/model-cpp/values/ByteProtocolValue.h"

#include "base/core/BoxedValues.h"
#include "pindra/protocol/ModelObjectFactory.h"

namespace pindra::protocol {

void ByteProtocolValue::initByteProtocolValue(int32_t value) {
    initProtocolValue();
    initByteProtocolValueProperties(value);
}

base::core::SmartPtr<ByteProtocolValue> ByteProtocolValue::create(int32_t value) {
    return createModelObject<ByteProtocolValue>(&ByteProtocolValue::initByteProtocolValue, value);
}

base::core::SmartPtr<base::core::Object> ByteProtocolValue::getValueAsObject(ClientOrServer* /*end*/) const {
    // The cast keeps the low eight bits: 200 becomes -56, and 256 becomes 0.
    return new base::core::Int8(static_cast<int8_t>(getValue()));
}

} // namespace pindra::protocol
