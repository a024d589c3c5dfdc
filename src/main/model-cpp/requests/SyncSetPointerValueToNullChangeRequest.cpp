/*
 * Builds the synchronous request that sets a pointer property to null; it takes no target id, as
 * the request type alone tells the new value, and the init method leaves both ids to the inherited
 * assignment.
 */
#include "src/main/model-cpp/requests/SyncSetPointerValueToNullChangeRequest.h"

#include "pindra/protocol/ModelObjectFactory.h"

namespace pindra::protocol {

void SyncSetPointerValueToNullChangeRequest::initSyncSetPointerValueToNullChangeRequest(int32_t objectId,
                                                                                        int32_t propertyId) {
    initSetPointerValueToNullChangeRequest(objectId, propertyId);
}

base::core::SmartPtr<SyncSetPointerValueToNullChangeRequest>
SyncSetPointerValueToNullChangeRequest::create(int32_t objectId, int32_t propertyId) {
    return createModelObject<SyncSetPointerValueToNullChangeRequest>(
        &SyncSetPointerValueToNullChangeRequest::initSyncSetPointerValueToNullChangeRequest, objectId, propertyId);
}

} // namespace pindra::protocol
