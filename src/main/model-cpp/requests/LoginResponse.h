#pragma once

#include "model-gen/pindra_protocol/LoginResponseBase.h"

namespace pindra::protocol {

class LoginResponse : public LoginResponseBase {
public:
    LoginResponse() = default;
    ~LoginResponse() override = default;

    // Assigns the members, inherited ones first.
    void initLoginResponse();
};

} // namespace pindra::protocol
