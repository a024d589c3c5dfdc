#include "src/main/model-cpp/requests/SyncDoubleArrayValueChangeRequest.h"

#include "pindra/protocol/ModelObjectFactory.h"

namespace pindra::protocol {

void SyncDoubleArrayValueChangeRequest::initSyncDoubleArrayValueChangeRequest(int32_t objectId, int32_t propertyId,
                                                                              std::vector<double> const& value) {
    initDoubleArrayValueChangeRequest(objectId, propertyId, value);
}

base::core::SmartPtr<SyncDoubleArrayValueChangeRequest>
SyncDoubleArrayValueChangeRequest::create(int32_t objectId, int32_t propertyId, std::vector<double> const& value) {
    return createModelObject<SyncDoubleArrayValueChangeRequest>(
        &SyncDoubleArrayValueChangeRequest::initSyncDoubleArrayValueChangeRequest, objectId, propertyId, value);
}

} // namespace pindra::protocol
