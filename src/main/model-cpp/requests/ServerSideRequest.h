#pragma once

#include "model-gen/pindra_protocol/ServerSideRequestBase.h"

namespace pindra::protocol {

class ServerSideRequest : public ServerSideRequestBase {
public:
    ServerSideRequest() = default;
    ~ServerSideRequest() override = default;

    // Assigns the members, inherited ones first.
    void initServerSideRequest();
};

} // namespace pindra::protocol
