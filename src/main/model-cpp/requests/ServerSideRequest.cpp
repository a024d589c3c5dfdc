#include "src/main/model-cpp/requests/ServerSideRequest.h"

namespace pindra::protocol {

void ServerSideRequest::initServerSideRequest() {
    initRequest();
}

} // namespace pindra::protocol
