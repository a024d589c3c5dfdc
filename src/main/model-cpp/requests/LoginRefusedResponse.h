#pragma once

#include "model-gen/pindra_protocol/LoginRefusedResponseBase.h"

namespace pindra::protocol {

class LoginRefusedResponse : public LoginRefusedResponseBase {
public:
    LoginRefusedResponse() = default;
    ~LoginRefusedResponse() override = default;

    // Assigns the members, inherited ones first.
    void initLoginRefusedResponse(base::core::String const& reason);
    static base::core::SmartPtr<LoginRefusedResponse> create(base::core::String const& reason);
};

} // namespace pindra::protocol
