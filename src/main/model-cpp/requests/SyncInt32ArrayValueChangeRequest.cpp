#include "src/main/model-cpp/requests/SyncInt32ArrayValueChangeRequest.h"

#include "pindra/protocol/ModelObjectFactory.h"

namespace pindra::protocol {

void SyncInt32ArrayValueChangeRequest::initSyncInt32ArrayValueChangeRequest(int32_t objectId, int32_t propertyId,
                                                                            std::vector<int32_t> const& value) {
    initInt32ArrayValueChangeRequest(objectId, propertyId, value);
}

base::core::SmartPtr<SyncInt32ArrayValueChangeRequest>
SyncInt32ArrayValueChangeRequest::create(int32_t objectId, int32_t propertyId, std::vector<int32_t> const& value) {
    return createModelObject<SyncInt32ArrayValueChangeRequest>(
        &SyncInt32ArrayValueChangeRequest::initSyncInt32ArrayValueChangeRequest, objectId, propertyId, value);
}

} // namespace pindra::protocol
