#include "src/main/model-cpp/requests/SyncInt32ValueChangeRequest.h"

#include "pindra/protocol/ModelObjectFactory.h"

namespace pindra::protocol {

void SyncInt32ValueChangeRequest::initSyncInt32ValueChangeRequest(int32_t objectId, int32_t propertyId, int32_t value) {
    initInt32ValueChangeRequest(objectId, propertyId, value);
}

base::core::SmartPtr<SyncInt32ValueChangeRequest>
SyncInt32ValueChangeRequest::create(int32_t objectId, int32_t propertyId, int32_t value) {
    return createModelObject<SyncInt32ValueChangeRequest>(&SyncInt32ValueChangeRequest::initSyncInt32ValueChangeRequest,
                                                          objectId, propertyId, value);
}

} // namespace pindra::protocol
