/*
 * Builds the synchronous change of a single string property: create names the init method for
 * createModelObject, and the init method forwards object id, property id and text to the inherited
 * one, which does the assigning.
 */
#include "src/main/model-cpp/requests/SyncStringValueChangeRequest.h"

#include "pindra/protocol/ModelObjectFactory.h"

namespace pindra::protocol {

void SyncStringValueChangeRequest::initSyncStringValueChangeRequest(int32_t objectId, int32_t propertyId,
                                                                    base::core::String const& value) {
    initStringValueChangeRequest(objectId, propertyId, value);
}

base::core::SmartPtr<SyncStringValueChangeRequest>
SyncStringValueChangeRequest::create(int32_t objectId, int32_t propertyId, base::core::String const& value) {
    return createModelObject<SyncStringValueChangeRequest>(
        &SyncStringValueChangeRequest::initSyncStringValueChangeRequest, objectId, propertyId, value);
}

} // namespace pindra::protocol
