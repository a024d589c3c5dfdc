#pragma once

#include "base/core/Assert.h"
#include "model-gen/pindra_protocol/RequestBase.h"

namespace pindra::client {
class Client;
} // namespace pindra::client

// Reports a request of the peer that does not fit the replica, as "Unsupported operation: " + reason +
// ". Change request: " + the request's text; the caller then drops the request. Every use is an
// assertion site of its own, so "Skip Always" silences one kind of report only.
#define PINDRA_REPORT_UNSUPPORTED_OPERATION(request, reason)                                                           \
    QUENDA_ASSERT_FAILED(::base::core::StringBuilder("Unsupported operation: ") + (reason) +                           \
                         ". Change request: " + (request)->asString())

namespace pindra::protocol {

// The root of the messages that change the peer's model. Incoming ones are applied one at a time on the
// client's object-manager thread; nothing keeps a request after it has been applied or written.
class Request : public RequestBase {
public:
    Request() = default;
    ~Request() override = default;

    // Assigns the members, inherited ones first.
    void initRequest();

    // Whether the sender waits for the peer's response after this request; the receiver never asks.
    virtual bool isSynchronous() const { return false; }
    // Applies the request to the client's replica.
    virtual void applyToClient(pindra::client::Client* client) = 0;
};

} // namespace pindra::protocol
