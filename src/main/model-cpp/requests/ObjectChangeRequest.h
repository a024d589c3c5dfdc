#pragma once

#include "model-gen/pindra_protocol/ObjectChangeRequestBase.h"

namespace pindra::core {
class ModelObject;
} // namespace pindra::core

namespace pindra::protocol {

// A request that addresses one object of the receiver's replica by its object id.
class ObjectChangeRequest : public ObjectChangeRequestBase {
public:
    ObjectChangeRequest() = default;
    ~ObjectChangeRequest() override = default;

    // Assigns the members, inherited ones first.
    void initObjectChangeRequest(int32_t objectId);

    // Finds the object and applies the request to it; an id that the replica does not hold is reported
    // and the request dropped.
    void applyToClient(pindra::client::Client* client) override;
    virtual void applyToClientObject(pindra::client::Client* client, pindra::core::ModelObject* object) = 0;
};

} // namespace pindra::protocol
