/*
 * Builds the error answer, which takes no arguments, and on arrival passes itself to the client.
 */
#include "src/main/model-cpp/values/ErrorValue.h"

#include "pindra/client/Client.h"
#include "pindra/protocol/ModelObjectFactory.h"

namespace pindra::protocol {

void ErrorValue::initErrorValue() {
    // The base here is a client-side request, not a protocol value.
    initClientSideRequest();
}

base::core::SmartPtr<ErrorValue> ErrorValue::create() {
    return createModelObject<ErrorValue>(&ErrorValue::initErrorValue);
}

void ErrorValue::applyToClient(pindra::client::Client* client) {
    client->processErrorValue(this);
}

} // namespace pindra::protocol
