#include "src/main/model-cpp/requests/DoubleValueChangeRequest.h"

#include "base/core/TemporaryAllocator.h"
#include "pindra/core/DoubleAttribute.h"
#include "pindra/protocol/ModelObjectFactory.h"

namespace pindra::protocol {

void DoubleValueChangeRequest::initDoubleValueChangeRequest(int32_t objectId, int32_t propertyId, double value) {
    initAttributeValueChangeRequest(objectId, propertyId);
    initDoubleValueChangeRequestProperties(value);
}

base::core::SmartPtr<DoubleValueChangeRequest> DoubleValueChangeRequest::create(int32_t objectId, int32_t propertyId,
                                                                                double value) {
    return createModelObject<DoubleValueChangeRequest>(&DoubleValueChangeRequest::initDoubleValueChangeRequest,
                                                       objectId, propertyId, value);
}

void DoubleValueChangeRequest::updateClientValue(pindra::client::Client*, pindra::core::Member* member) {
    if (auto* attribute = getTargetAttribute<pindra::core::DoubleAttribute>(member, "a double"))
        attribute->doSetValue(getValue());
}

// Larger than 32 and at most 64 bytes, so that the pool's size class is the 64-byte one.
static_assert(sizeof(DoubleValueChangeRequest) > 32 && sizeof(DoubleValueChangeRequest) <= 64);

void* DoubleValueChangeRequest::operator new(std::size_t size) {
    return base::core::TemporaryAllocator::allocate(size);
}

// A block from the pool goes back to it, any other to the heap.
void DoubleValueChangeRequest::operator delete(void* block, std::size_t size) {
    base::core::TemporaryAllocator::release(size, block);
}

} // namespace pindra::protocol
