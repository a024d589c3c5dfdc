#pragma once

#include "model-gen/pindra_protocol/CompositeRequestBase.h"

namespace pindra::protocol {

// An ordered list of messages sent as one: requests, and protocol values that answer a synchronous call.
class CompositeRequest : public CompositeRequestBase {
public:
    CompositeRequest() = default;
    ~CompositeRequest() override = default;

    // Assigns the members, inherited ones first.
    void initCompositeRequest();
    static base::core::SmartPtr<CompositeRequest> create();

    // Each entry in order: a request applies itself (a nested composite its own list, in place), a
    // protocol value becomes the client's response, anything else is passed over.
    void applyToClient(pindra::client::Client* client) override;

private:
    // The list is shared, so a peer can make a composite hold itself (directly or through another
    // composite) by a back-reference; applying it again while it is being applied would never end.
    bool mApplying = false;
};

} // namespace pindra::protocol
