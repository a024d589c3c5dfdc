#include "src/main/model-cpp/requests/SyncFloatArrayValueChangeRequest.h"

#include "pindra/protocol/ModelObjectFactory.h"

namespace pindra::protocol {

void SyncFloatArrayValueChangeRequest::initSyncFloatArrayValueChangeRequest(int32_t objectId, int32_t propertyId,
                                                                            std::vector<float> const& value) {
    initFloatArrayValueChangeRequest(objectId, propertyId, value);
}

base::core::SmartPtr<SyncFloatArrayValueChangeRequest>
SyncFloatArrayValueChangeRequest::create(int32_t objectId, int32_t propertyId, std::vector<float> const& value) {
    return createModelObject<SyncFloatArrayValueChangeRequest>(
        &SyncFloatArrayValueChangeRequest::initSyncFloatArrayValueChangeRequest, objectId, propertyId, value);
}

} // namespace pindra::protocol
