#include "src/main/model-cpp/requests/SetPointerValueFromDataChangeRequest.h"

#include "pindra/protocol/ModelObjectFactory.h"
#include "src/main/model-cpp/requests/ChangeRequestChecks.h"

namespace pindra::protocol {

void SetPointerValueFromDataChangeRequest::initSetPointerValueFromDataChangeRequest(
    int32_t objectId, int32_t propertyId, std::vector<unsigned char> const& objectData) {
    initSetPointerValueChangeRequest(objectId, propertyId);
    initSetPointerValueFromDataChangeRequestProperties(objectData);
}

base::core::SmartPtr<SetPointerValueFromDataChangeRequest>
SetPointerValueFromDataChangeRequest::create(int32_t objectId, int32_t propertyId,
                                             std::vector<unsigned char> const& objectData) {
    return createModelObject<SetPointerValueFromDataChangeRequest>(
        &SetPointerValueFromDataChangeRequest::initSetPointerValueFromDataChangeRequest, objectId, propertyId,
        objectData);
}

base::core::SmartPtr<pindra::core::ModelObject>
SetPointerValueFromDataChangeRequest::getNewValueOnClient(pindra::client::Client* client, bool& refused) {
    base::core::SmartPtr<pindra::core::ModelObject> value;
    refused = !readObjectData(client, getObjectData(), this, false, value);
    return value;
}

} // namespace pindra::protocol
