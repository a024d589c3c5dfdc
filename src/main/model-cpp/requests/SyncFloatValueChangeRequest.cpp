#include "src/main/model-cpp/requests/SyncFloatValueChangeRequest.h"

#include "pindra/protocol/ModelObjectFactory.h"

namespace pindra::protocol {

void SyncFloatValueChangeRequest::initSyncFloatValueChangeRequest(int32_t objectId, int32_t propertyId, float value) {
    initFloatValueChangeRequest(objectId, propertyId, value);
}

base::core::SmartPtr<SyncFloatValueChangeRequest> SyncFloatValueChangeRequest::create(int32_t objectId,
                                                                                      int32_t propertyId, float value) {
    return createModelObject<SyncFloatValueChangeRequest>(&SyncFloatValueChangeRequest::initSyncFloatValueChangeRequest,
                                                          objectId, propertyId, value);
}

} // namespace pindra::protocol
