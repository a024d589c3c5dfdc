/*
 * Wraps one boolean as a protocol value, made through the model object factory and read back as a
 * boxed object. Its memory comes in fixed 32-byte blocks.
 */
#include "src/main/model-cpp/values/BoolProtocolValue.h"

#include "base/core/BoxedValues.h"
#include "base/core/TemporaryAllocator.h"
#include "pindra/protocol/ModelObjectFactory.h"

namespace pindra::protocol {

void BoolProtocolValue::initBoolProtocolValue(bool value) {
    initProtocolValue();
    initBoolProtocolValueProperties(value);
}

base::core::SmartPtr<BoolProtocolValue> BoolProtocolValue::create(bool value) {
    return createModelObject<BoolProtocolValue>(&BoolProtocolValue::initBoolProtocolValue, value);
}

base::core::SmartPtr<base::core::Object> BoolProtocolValue::getValueAsObject(ClientOrServer* /*end*/) const {
    return base::core::BoolObject::get(getValue());
}

// The operators below ignore the real size, so a member that pushes the object past 32 bytes must
// stop the build here.
static_assert(sizeof(BoolProtocolValue) <= 32, "a BoolProtocolValue must fit a pool block");

void* BoolProtocolValue::operator new(size_t /*size*/) {
    return base::core::TemporaryAllocator::allocate(32);
}

void BoolProtocolValue::operator delete(void* block) noexcept {
    // The size must match the one given to allocate().
    base::core::TemporaryAllocator::release(32, block);
}

} // namespace pindra::protocol
