#pragma once

#include "model-gen/pindra_protocol/LoginRequestBase.h"

namespace pindra::protocol {

class LoginRequest : public LoginRequestBase {
public:
    LoginRequest() = default;
    ~LoginRequest() override = default;

    // Assigns the members, inherited ones first.
    void initLoginRequest(base::core::String const& userName, base::core::String const& password,
                          base::core::String const& responseQueueCapacitySemaphoreName);
    static base::core::SmartPtr<LoginRequest> create(base::core::String const& userName,
                                                     base::core::String const& password,
                                                     base::core::String const& responseQueueCapacitySemaphoreName);
};

} // namespace pindra::protocol
