#include "src/main/model-cpp/requests/LoginSucceededResponse.h"

#include "pindra/protocol/ModelObjectFactory.h"

namespace pindra::protocol {

void LoginSucceededResponse::initLoginSucceededResponse(std::vector<unsigned char> const& documentData,
                                                        base::core::String const& actualUserName, int32_t userId,
                                                        int32_t clientIdBitCount,
                                                        base::core::String const& requestQueueCapacitySemaphoreName) {
    initLoginResponse();
    initLoginSucceededResponseProperties(documentData, actualUserName, userId, clientIdBitCount,
                                         requestQueueCapacitySemaphoreName);
}

base::core::SmartPtr<LoginSucceededResponse> LoginSucceededResponse::create(
        std::vector<unsigned char> const& documentData, base::core::String const& actualUserName, int32_t userId,
        int32_t clientIdBitCount, base::core::String const& requestQueueCapacitySemaphoreName) {
    return createModelObject<LoginSucceededResponse>(&LoginSucceededResponse::initLoginSucceededResponse, documentData,
                                                     actualUserName, userId, clientIdBitCount,
                                                     requestQueueCapacitySemaphoreName);
}

} // namespace pindra::protocol
