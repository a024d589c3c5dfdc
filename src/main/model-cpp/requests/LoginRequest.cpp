#include "src/main/model-cpp/requests/LoginRequest.h"

#include "pindra/protocol/ModelObjectFactory.h"

namespace pindra::protocol {

void LoginRequest::initLoginRequest(base::core::String const& userName, base::core::String const& password,
                                    base::core::String const& responseQueueCapacitySemaphoreName) {
    initLoginRequestProperties(userName, password, responseQueueCapacitySemaphoreName);
}

base::core::SmartPtr<LoginRequest> LoginRequest::create(base::core::String const& userName,
                                                        base::core::String const& password,
                                                        base::core::String const& responseQueueCapacitySemaphoreName) {
    return createModelObject<LoginRequest>(&LoginRequest::initLoginRequest, userName, password,
                                           responseQueueCapacitySemaphoreName);
}

} // namespace pindra::protocol
