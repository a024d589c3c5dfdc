#pragma once

#include "model-gen/pindra_protocol/ClientSideRequestBase.h"

namespace pindra::protocol {

class ClientSideRequest : public ClientSideRequestBase {
public:
    ClientSideRequest() = default;
    ~ClientSideRequest() override = default;

    // Assigns the members, inherited ones first.
    void initClientSideRequest();
};

} // namespace pindra::protocol
