/*
 * Wraps a list of unsigned bytes as a protocol value: create() hands the init method and the list
 * to the model object factory, and getValueAsObject() turns the stored list into a base library
 * object.
 */
#include "src/main/model-cpp/values/ByteArrayProtocolValue.h"

#include "base/core/Vector.h"
#include "pindra/protocol/ModelObjectFactory.h"

namespace pindra::protocol {

void ByteArrayProtocolValue::initByteArrayProtocolValue(std::vector<unsigned char> const& value) {
    initProtocolValue();
    initByteArrayProtocolValueProperties(value);
}

base::core::SmartPtr<ByteArrayProtocolValue> ByteArrayProtocolValue::create(std::vector<unsigned char> const& value) {
    return createModelObject<ByteArrayProtocolValue>(&ByteArrayProtocolValue::initByteArrayProtocolValue, value);
}

base::core::SmartPtr<base::core::Object> ByteArrayProtocolValue::getValueAsObject(ClientOrServer* /*end*/) const {
    // The elements stay unsigned here, unlike the single byte value, which is boxed as a signed
    // Int8.
    return new base::core::Vector<unsigned char>(getValue());
}

} // namespace pindra::protocol
