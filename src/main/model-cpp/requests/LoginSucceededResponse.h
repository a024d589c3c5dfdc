#pragma once

#include "model-gen/pindra_protocol/LoginSucceededResponseBase.h"

namespace pindra::protocol {

class LoginSucceededResponse : public LoginSucceededResponseBase {
public:
    LoginSucceededResponse() = default;
    ~LoginSucceededResponse() override = default;

    // Assigns the members, inherited ones first.
    void initLoginSucceededResponse(std::vector<unsigned char> const& documentData,
                                    base::core::String const& actualUserName, int32_t userId, int32_t clientIdBitCount,
                                    base::core::String const& requestQueueCapacitySemaphoreName);
    static base::core::SmartPtr<LoginSucceededResponse> create(
            std::vector<unsigned char> const& documentData, base::core::String const& actualUserName, int32_t userId,
            int32_t clientIdBitCount, base::core::String const& requestQueueCapacitySemaphoreName);
};

} // namespace pindra::protocol
