#include "src/main/model-cpp/requests/SyncEnumValueChangeRequest.h"

#include "pindra/protocol/ModelObjectFactory.h"

namespace pindra::protocol {

void SyncEnumValueChangeRequest::initSyncEnumValueChangeRequest(int32_t objectId, int32_t propertyId,
                                                                int32_t enumValueId) {
    initEnumValueChangeRequest(objectId, propertyId, enumValueId);
}

base::core::SmartPtr<SyncEnumValueChangeRequest>
SyncEnumValueChangeRequest::create(int32_t objectId, int32_t propertyId, int32_t enumValueId) {
    return createModelObject<SyncEnumValueChangeRequest>(&SyncEnumValueChangeRequest::initSyncEnumValueChangeRequest,
                                                         objectId, propertyId, enumValueId);
}

} // namespace pindra::protocol
