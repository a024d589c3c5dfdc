/*
 * Builds a 64-bit integer change of one property in its synchronous form: create hands the init
 * method and its arguments to createModelObject, and the init method forwards them unchanged to
 * the inherited assignment.
 */
#include "src/main/model-cpp/requests/SyncInt64ValueChangeRequest.h"

#include "pindra/protocol/ModelObjectFactory.h"

namespace pindra::protocol {

void SyncInt64ValueChangeRequest::initSyncInt64ValueChangeRequest(int32_t objectId, int32_t propertyId, int64_t value) {
    initInt64ValueChangeRequest(objectId, propertyId, value);
}

base::core::SmartPtr<SyncInt64ValueChangeRequest>
SyncInt64ValueChangeRequest::create(int32_t objectId, int32_t propertyId, int64_t value) {
    return createModelObject<SyncInt64ValueChangeRequest>(&SyncInt64ValueChangeRequest::initSyncInt64ValueChangeRequest,
                                                          objectId, propertyId, value);
}

} // namespace pindra::protocol
