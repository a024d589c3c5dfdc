#include "src/main/model-cpp/requests/SetPointerValueFromJSONDataChangeRequest.h"

#include "pindra/protocol/ModelObjectFactory.h"
#include "src/main/model-cpp/requests/ChangeRequestChecks.h"

namespace pindra::protocol {

void SetPointerValueFromJSONDataChangeRequest::initSetPointerValueFromJSONDataChangeRequest(
    int32_t objectId, int32_t propertyId, base::core::String const& objectData) {
    initSetPointerValueChangeRequest(objectId, propertyId);
    initSetPointerValueFromJSONDataChangeRequestProperties(objectData);
}

base::core::SmartPtr<SetPointerValueFromJSONDataChangeRequest>
SetPointerValueFromJSONDataChangeRequest::create(int32_t objectId, int32_t propertyId,
                                                 base::core::String const& objectData) {
    return createModelObject<SetPointerValueFromJSONDataChangeRequest>(
        &SetPointerValueFromJSONDataChangeRequest::initSetPointerValueFromJSONDataChangeRequest, objectId, propertyId,
        objectData);
}

base::core::SmartPtr<pindra::core::ModelObject>
SetPointerValueFromJSONDataChangeRequest::getNewValueOnClient(pindra::client::Client* client, bool& refused) {
    base::core::SmartPtr<pindra::core::ModelObject> value;
    refused = !readJSONObjectData(client, getObjectData(), this, false, value);
    return value;
}

} // namespace pindra::protocol
