#include "src/main/model-cpp/requests/SetPointerValueToNullChangeRequest.h"

#include "pindra/protocol/ModelObjectFactory.h"

namespace pindra::protocol {

void SetPointerValueToNullChangeRequest::initSetPointerValueToNullChangeRequest(int32_t objectId, int32_t propertyId) {
    initSetPointerValueChangeRequest(objectId, propertyId);
}

base::core::SmartPtr<SetPointerValueToNullChangeRequest>
SetPointerValueToNullChangeRequest::create(int32_t objectId, int32_t propertyId) {
    return createModelObject<SetPointerValueToNullChangeRequest>(
        &SetPointerValueToNullChangeRequest::initSetPointerValueToNullChangeRequest, objectId, propertyId);
}

} // namespace pindra::protocol
