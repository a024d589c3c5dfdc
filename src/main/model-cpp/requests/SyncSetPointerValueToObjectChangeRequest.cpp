/*
 * Builds the synchronous request that points a property at another model object, which is named by
 * id and not by pointer; create passes the three ids to the init method through createModelObject.
 */
#include "src/main/model-cpp/requests/SyncSetPointerValueToObjectChangeRequest.h"

#include "pindra/protocol/ModelObjectFactory.h"

namespace pindra::protocol {

void SyncSetPointerValueToObjectChangeRequest::initSyncSetPointerValueToObjectChangeRequest(int32_t objectId,
                                                                                            int32_t propertyId,
                                                                                            int32_t toObjectId) {
    // The three parameters are all int32_t, so a swapped pair would still compile; keep the order
    // owner, property, target.
    initSetPointerValueToObjectChangeRequest(objectId, propertyId, toObjectId);
}

base::core::SmartPtr<SyncSetPointerValueToObjectChangeRequest>
SyncSetPointerValueToObjectChangeRequest::create(int32_t objectId, int32_t propertyId, int32_t toObjectId) {
    return createModelObject<SyncSetPointerValueToObjectChangeRequest>(
        &SyncSetPointerValueToObjectChangeRequest::initSyncSetPointerValueToObjectChangeRequest, objectId, propertyId,
        toObjectId);
}

} // namespace pindra::protocol
