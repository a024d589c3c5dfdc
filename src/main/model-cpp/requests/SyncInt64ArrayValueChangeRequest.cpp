#include "src/main/model-cpp/requests/SyncInt64ArrayValueChangeRequest.h"

#include "pindra/protocol/ModelObjectFactory.h"

namespace pindra::protocol {

void SyncInt64ArrayValueChangeRequest::initSyncInt64ArrayValueChangeRequest(int32_t objectId, int32_t propertyId,
                                                                            std::vector<int64_t> const& value) {
    initInt64ArrayValueChangeRequest(objectId, propertyId, value);
}

base::core::SmartPtr<SyncInt64ArrayValueChangeRequest>
SyncInt64ArrayValueChangeRequest::create(int32_t objectId, int32_t propertyId, std::vector<int64_t> const& value) {
    return createModelObject<SyncInt64ArrayValueChangeRequest>(
        &SyncInt64ArrayValueChangeRequest::initSyncInt64ArrayValueChangeRequest, objectId, propertyId, value);
}

} // namespace pindra::protocol
