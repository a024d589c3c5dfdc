#include "src/main/model-cpp/requests/ObjectChangeRequest.h"

#include "pindra/client/Client.h"

namespace pindra::protocol {

void ObjectChangeRequest::initObjectChangeRequest(int32_t objectId) {
    initRequest();
    initObjectChangeRequestProperties(objectId);
}

void ObjectChangeRequest::applyToClient(pindra::client::Client* client) {
    pindra::core::ModelObject* object = client->getObjectWithId(getObjectId());
    if (object == nullptr) {
        PINDRA_REPORT_UNSUPPORTED_OPERATION(this, base::core::String(base::core::StringBuilder("No object with id ") +
                                                                     getObjectId() + " exists on the client"));
        return;
    }
    applyToClientObject(client, object);
}

} // namespace pindra::protocol
