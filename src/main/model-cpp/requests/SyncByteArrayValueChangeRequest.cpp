#include "src/main/model-cpp/requests/SyncByteArrayValueChangeRequest.h"

#include "pindra/protocol/ModelObjectFactory.h"

namespace pindra::protocol {

void SyncByteArrayValueChangeRequest::initSyncByteArrayValueChangeRequest(int32_t objectId, int32_t propertyId,
                                                                          std::vector<unsigned char> const& value) {
    initByteArrayValueChangeRequest(objectId, propertyId, value);
}

base::core::SmartPtr<SyncByteArrayValueChangeRequest>
SyncByteArrayValueChangeRequest::create(int32_t objectId, int32_t propertyId, std::vector<unsigned char> const& value) {
    return createModelObject<SyncByteArrayValueChangeRequest>(
        &SyncByteArrayValueChangeRequest::initSyncByteArrayValueChangeRequest, objectId, propertyId, value);
}

} // namespace pindra::protocol
