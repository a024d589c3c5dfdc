/*
 * Wraps one double as a protocol value, made through the model object factory and read back as a
 * newly boxed object. Its memory comes in fixed 64-byte blocks.
 */
#include "src/main/model-cpp/values/DoubleProtocolValue.h"

#include "base/core/BoxedValues.h"
#include "base/core/TemporaryAllocator.h"
#include "pindra/protocol/ModelObjectFactory.h"

namespace pindra::protocol {

void DoubleProtocolValue::initDoubleProtocolValue(double value) {
    initProtocolValue();
    initDoubleProtocolValueProperties(value);
}

base::core::SmartPtr<DoubleProtocolValue> DoubleProtocolValue::create(double value) {
    return createModelObject<DoubleProtocolValue>(&DoubleProtocolValue::initDoubleProtocolValue, value);
}

base::core::SmartPtr<base::core::Object> DoubleProtocolValue::getValueAsObject(ClientOrServer* /*end*/) const {
    return new base::core::Double(getValue());
}

// The operators below ignore the real size, so growth past 64 bytes must fail the build. A derived
// class that inherits them needs its own check.
static_assert(sizeof(DoubleProtocolValue) <= 64, "a DoubleProtocolValue must fit a pool block");

void* DoubleProtocolValue::operator new(size_t /*size*/) {
    return base::core::TemporaryAllocator::allocate(64);
}

void DoubleProtocolValue::operator delete(void* block) noexcept {
    // The size must match the one given to allocate().
    base::core::TemporaryAllocator::release(64, block);
}

} // namespace pindra::protocol
