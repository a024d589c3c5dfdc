#include "src/main/model-cpp/requests/LoginRefusedResponse.h"

#include "pindra/protocol/ModelObjectFactory.h"

namespace pindra::protocol {

void LoginRefusedResponse::initLoginRefusedResponse(base::core::String const& reason) {
    initLoginResponse();
    initLoginRefusedResponseProperties(reason);
}

base::core::SmartPtr<LoginRefusedResponse> LoginRefusedResponse::create(base::core::String const& reason) {
    return createModelObject<LoginRefusedResponse>(&LoginRefusedResponse::initLoginRefusedResponse, reason);
}

} // namespace pindra::protocol
