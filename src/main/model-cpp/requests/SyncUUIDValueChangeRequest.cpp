/*
 * Builds the synchronous change of a UUID property: the init method reuses the assignment of
 * UUIDValueChangeRequest, so the order in which ids and value are set is decided there and not
 * repeated here.
 */
#include "src/main/model-cpp/requests/SyncUUIDValueChangeRequest.h"

#include "pindra/protocol/ModelObjectFactory.h"

namespace pindra::protocol {

void SyncUUIDValueChangeRequest::initSyncUUIDValueChangeRequest(int32_t objectId, int32_t propertyId,
                                                                base::core::UUID const& value) {
    initUUIDValueChangeRequest(objectId, propertyId, value);
}

base::core::SmartPtr<SyncUUIDValueChangeRequest>
SyncUUIDValueChangeRequest::create(int32_t objectId, int32_t propertyId, base::core::UUID const& value) {
    return createModelObject<SyncUUIDValueChangeRequest>(&SyncUUIDValueChangeRequest::initSyncUUIDValueChangeRequest,
                                                         objectId, propertyId, value);
}

} // namespace pindra::protocol
