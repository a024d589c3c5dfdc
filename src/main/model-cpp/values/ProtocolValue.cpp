#include "src/main/model-cpp/values/ProtocolValue.h"

#include "base/core/Assert.h"
#include "base/core/BoxedValues.h"
#include "base/core/Value.h"
#include "base/core/Vector.h"
#include "pindra/core/EnumValue.h"
#include "pindra/core/ModelObject.h"
#include "pindra/protocol/ClientOrServer.h"
#include "src/main/model-cpp/values/BoolArrayProtocolValue.h"
#include "src/main/model-cpp/values/BoolProtocolValue.h"
#include "src/main/model-cpp/values/ByteArrayProtocolValue.h"
#include "src/main/model-cpp/values/ByteProtocolValue.h"
#include "src/main/model-cpp/values/DoubleArrayProtocolValue.h"
#include "src/main/model-cpp/values/DoubleProtocolValue.h"
#include "src/main/model-cpp/values/EnumValueProtocolValue.h"
#include "src/main/model-cpp/values/FloatArrayProtocolValue.h"
#include "src/main/model-cpp/values/FloatProtocolValue.h"
#include "src/main/model-cpp/values/Int16ArrayProtocolValue.h"
#include "src/main/model-cpp/values/Int16ProtocolValue.h"
#include "src/main/model-cpp/values/Int32ArrayProtocolValue.h"
#include "src/main/model-cpp/values/Int32ProtocolValue.h"
#include "src/main/model-cpp/values/Int64ArrayProtocolValue.h"
#include "src/main/model-cpp/values/Int64ProtocolValue.h"
#include "src/main/model-cpp/values/ListProtocolValue.h"
#include "src/main/model-cpp/values/NullProtocolValue.h"
#include "src/main/model-cpp/values/ObjectProtocolValue.h"
#include "src/main/model-cpp/values/PointerProtocolValue.h"
#include "src/main/model-cpp/values/StringArrayProtocolValue.h"
#include "src/main/model-cpp/values/StringProtocolValue.h"
#include "src/main/model-cpp/values/UUIDProtocolValue.h"

#include <cstdint>
#include <typeinfo>
#include <vector>

namespace pindra::protocol {

using base::core::Object;
using base::core::SmartPtr;
using base::core::String;
using base::core::UUID;
using base::core::Vector;

namespace {

// Exact type, not a derived one: a subclass of a box may mean something else to its sender.
template <class T>
T* exactly(Object* value) {
    return typeid(*value) == typeid(T) ? static_cast<T*>(value) : nullptr;
}

SmartPtr<ProtocolValue> createList(std::vector<SmartPtr<pindra::core::ModelObject>> const& elements,
                                   ClientOrServer* end) {
    SmartPtr<ListProtocolValue> list = ListProtocolValue::create();
    for (SmartPtr<pindra::core::ModelObject> const& element : elements)
        list->addValue(ProtocolValue::create(element.get(), end).get());
    return list;
}

SmartPtr<ProtocolValue> createFromModelObject(pindra::core::ModelObject* object, ClientOrServer* end) {
    if (end->objectBelongsToHierarchy(object))
        return PointerProtocolValue::create(object->getManagedObjectId());
    std::vector<unsigned char> bytes;
    object->asByteArray(bytes, end->getWriteOptions());
    return ObjectProtocolValue::create(bytes);
}

// The boxes of single values, in the order in which they are tried.
SmartPtr<ProtocolValue> createFromBox(Object* value) {
    if (auto* box = exactly<base::core::BoolObject>(value))
        return BoolProtocolValue::create(box->getValue());
    if (auto* box = exactly<base::core::Int8>(value))
        return ByteProtocolValue::create(box->getInt8Value());
    if (auto* box = exactly<base::core::Int16>(value))
        return Int16ProtocolValue::create(box->getInt16Value());
    if (auto* box = exactly<base::core::Int32>(value))
        return Int32ProtocolValue::create(box->getInt32Value());
    if (auto* box = exactly<base::core::Int64>(value))
        return Int64ProtocolValue::create(box->getInt64Value());
    if (auto* box = exactly<base::core::Float>(value))
        return FloatProtocolValue::create(box->getFloatValue());
    if (auto* box = exactly<base::core::Double>(value))
        return DoubleProtocolValue::create(box->getDoubleValue());
    if (auto* box = exactly<base::core::Value<String>>(value))
        return StringProtocolValue::create(box->getValue());
    if (auto* box = exactly<base::core::Value<UUID>>(value))
        return UUIDProtocolValue::create(box->getValue());
    return nullptr;
}

SmartPtr<ProtocolValue> createFromVector(Object* value) {
    if (auto* vector = exactly<Vector<unsigned char>>(value))
        return ByteArrayProtocolValue::create(vector->getValue());
    if (auto* vector = exactly<Vector<int16_t>>(value))
        return Int16ArrayProtocolValue::create(vector->getValue());
    if (auto* vector = exactly<Vector<int32_t>>(value))
        return Int32ArrayProtocolValue::create(vector->getValue());
    // int64_t, not long: the elements are 64-bit on every target (long is 32-bit on i386).
    if (auto* vector = exactly<Vector<int64_t>>(value))
        return Int64ArrayProtocolValue::create(vector->getValue());
    if (auto* vector = exactly<Vector<String>>(value))
        return StringArrayProtocolValue::create(vector->getValue());
    if (auto* vector = exactly<Vector<float>>(value))
        return FloatArrayProtocolValue::create(vector->getValue());
    if (auto* vector = exactly<Vector<double>>(value))
        return DoubleArrayProtocolValue::create(vector->getValue());
    // A received bool array converts to this type, so it travels back the same way.
    if (auto* vector = exactly<Vector<bool>>(value))
        return BoolArrayProtocolValue::create(vector->getValue());
    return nullptr;
}

} // namespace

void ProtocolValue::initProtocolValue() {
    initProtocolValueProperties();
}

SmartPtr<ProtocolValue> ProtocolValue::create(Object* value, ClientOrServer* end) {
    if (value == nullptr)
        return NullProtocolValue::create();
    if (SmartPtr<ProtocolValue> result = createFromBox(value))
        return result;
    if (SmartPtr<ProtocolValue> result = createFromVector(value))
        return result;
    if (auto* elements = exactly<Vector<SmartPtr<pindra::core::ModelObject>>>(value))
        return createList(elements->getValue(), end);
    if (auto* object = dynamic_cast<pindra::core::ModelObject*>(value))
        return createFromModelObject(object, end);
    if (auto* constant = dynamic_cast<pindra::core::EnumValue*>(value))
        return EnumValueProtocolValue::create(constant->getEnumName(), constant->getId());
    QUENDA_ILLEGAL_STATE(String(base::core::StringBuilder("Cannot create a value object for an object of type ") +
                                value->getClassName()));
}

} // namespace pindra::protocol
