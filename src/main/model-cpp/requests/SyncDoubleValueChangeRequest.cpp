#include "src/main/model-cpp/requests/SyncDoubleValueChangeRequest.h"

#include "pindra/protocol/ModelObjectFactory.h"

namespace pindra::protocol {

void SyncDoubleValueChangeRequest::initSyncDoubleValueChangeRequest(int32_t objectId, int32_t propertyId,
                                                                    double value) {
    initDoubleValueChangeRequest(objectId, propertyId, value);
}

base::core::SmartPtr<SyncDoubleValueChangeRequest>
SyncDoubleValueChangeRequest::create(int32_t objectId, int32_t propertyId, double value) {
    return createModelObject<SyncDoubleValueChangeRequest>(
        &SyncDoubleValueChangeRequest::initSyncDoubleValueChangeRequest, objectId, propertyId, value);
}

} // namespace pindra::protocol
