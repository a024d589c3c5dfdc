/*
 * Adds no steps of its own: initialisation passes straight to initRequest.
 */
#include "src/main/model-cpp/requests/ClientSideRequest.h"

namespace pindra::protocol {

void ClientSideRequest::initClientSideRequest() {
    initRequest();
}

} // namespace pindra::protocol
