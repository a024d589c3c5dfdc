#include "src/main/model-cpp/requests/SyncBoolArrayValueChangeRequest.h"

#include "pindra/protocol/ModelObjectFactory.h"

namespace pindra::protocol {

void SyncBoolArrayValueChangeRequest::initSyncBoolArrayValueChangeRequest(int32_t objectId, int32_t propertyId,
                                                                          std::vector<bool> const& value) {
    initBoolArrayValueChangeRequest(objectId, propertyId, value);
}

base::core::SmartPtr<SyncBoolArrayValueChangeRequest>
SyncBoolArrayValueChangeRequest::create(int32_t objectId, int32_t propertyId, std::vector<bool> const& value) {
    return createModelObject<SyncBoolArrayValueChangeRequest>(
        &SyncBoolArrayValueChangeRequest::initSyncBoolArrayValueChangeRequest, objectId, propertyId, value);
}

} // namespace pindra::protocol
