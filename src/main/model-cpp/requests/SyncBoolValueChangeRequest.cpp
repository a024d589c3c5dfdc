#include "src/main/model-cpp/requests/SyncBoolValueChangeRequest.h"

#include "pindra/protocol/ModelObjectFactory.h"

namespace pindra::protocol {

void SyncBoolValueChangeRequest::initSyncBoolValueChangeRequest(int32_t objectId, int32_t propertyId, bool value) {
    initBoolValueChangeRequest(objectId, propertyId, value);
}

base::core::SmartPtr<SyncBoolValueChangeRequest> SyncBoolValueChangeRequest::create(int32_t objectId,
                                                                                    int32_t propertyId, bool value) {
    return createModelObject<SyncBoolValueChangeRequest>(&SyncBoolValueChangeRequest::initSyncBoolValueChangeRequest,
                                                         objectId, propertyId, value);
}

} // namespace pindra::protocol
