/*
 * Builds the synchronous change of a string array property; create and the init method both take
 * the vector by const reference, and the inherited init does the assigning.
 */
#include "src/main/model-cpp/requests/SyncStringArrayValueChangeRequest.h"

#include "pindra/protocol/ModelObjectFactory.h"

namespace pindra::protocol {

void SyncStringArrayValueChangeRequest::initSyncStringArrayValueChangeRequest(
    int32_t objectId, int32_t propertyId, std::vector<base::core::String> const& value) {
    // Adds nothing of its own, so the elements and their order are those the plain form would get.
    initStringArrayValueChangeRequest(objectId, propertyId, value);
}

base::core::SmartPtr<SyncStringArrayValueChangeRequest>
SyncStringArrayValueChangeRequest::create(int32_t objectId, int32_t propertyId,
                                          std::vector<base::core::String> const& value) {
    return createModelObject<SyncStringArrayValueChangeRequest>(
        &SyncStringArrayValueChangeRequest::initSyncStringArrayValueChangeRequest, objectId, propertyId, value);
}

} // namespace pindra::protocol
