#include "src/main/model-cpp/requests/SyncInt16ArrayValueChangeRequest.h"

#include "pindra/protocol/ModelObjectFactory.h"

namespace pindra::protocol {

void SyncInt16ArrayValueChangeRequest::initSyncInt16ArrayValueChangeRequest(int32_t objectId, int32_t propertyId,
                                                                            std::vector<int16_t> const& value) {
    initInt16ArrayValueChangeRequest(objectId, propertyId, value);
}

base::core::SmartPtr<SyncInt16ArrayValueChangeRequest>
SyncInt16ArrayValueChangeRequest::create(int32_t objectId, int32_t propertyId, std::vector<int16_t> const& value) {
    return createModelObject<SyncInt16ArrayValueChangeRequest>(
        &SyncInt16ArrayValueChangeRequest::initSyncInt16ArrayValueChangeRequest, objectId, propertyId, value);
}

} // namespace pindra::protocol
