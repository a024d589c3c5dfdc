#pragma once

#include "pindra/core/ReadOptions.h"

namespace pindra::client {

class Client;

// How objects embedded in the application's messages are read: every property, and an external
// reference names an existing replica object by its decimal object id. Object-manager thread only.
class ClientReadOptions : public pindra::core::ReadOptions {
public:
    explicit ClientReadOptions(Client* client);

    // Throws InvalidExternalReferenceException for a text that is not a decimal number or names no
    // replica object.
    pindra::core::ModelObject* resolveExternalObjectReference(pindra::core::RelationshipDefinition* relationship,
                                                             base::core::String reference) const override;

private:
    Client* mClient;
};

} // namespace pindra::client
