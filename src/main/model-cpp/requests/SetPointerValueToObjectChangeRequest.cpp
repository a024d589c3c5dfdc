#include "src/main/model-cpp/requests/SetPointerValueToObjectChangeRequest.h"

#include "base/core/Assert.h"
#include "base/core/StringBuilder.h"
#include "pindra/client/Client.h"
#include "pindra/protocol/ModelObjectFactory.h"
#include "src/main/model-cpp/requests/ChangeRequestChecks.h"

namespace pindra::protocol {

void SetPointerValueToObjectChangeRequest::initSetPointerValueToObjectChangeRequest(int32_t objectId,
                                                                                    int32_t propertyId,
                                                                                    int32_t toObjectId) {
    initSetPointerValueChangeRequest(objectId, propertyId);
    initSetPointerValueToObjectChangeRequestProperties(toObjectId);
}

base::core::SmartPtr<SetPointerValueToObjectChangeRequest>
SetPointerValueToObjectChangeRequest::create(int32_t objectId, int32_t propertyId, int32_t toObjectId) {
    return createModelObject<SetPointerValueToObjectChangeRequest>(
        &SetPointerValueToObjectChangeRequest::initSetPointerValueToObjectChangeRequest, objectId, propertyId,
        toObjectId);
}

base::core::SmartPtr<pindra::core::ModelObject>
SetPointerValueToObjectChangeRequest::getNewValueOnClient(pindra::client::Client* client, bool& refused) {
    base::core::SmartPtr<pindra::core::ModelObject> value(client->getObjectWithId(getToObjectId()));
    if (!value) {
        PINDRA_REPORT_UNSUPPORTED_OPERATION(
            this, base::core::String(base::core::StringBuilder("Object with id ") + getToObjectId() + " not found"));
        refused = true;
    }
    return value;
}

} // namespace pindra::protocol
