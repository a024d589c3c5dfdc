/*
 * Turns the text of an external reference into a replica object in two steps, a decimal parse and
 * then an id lookup through the client.
 */
#include "pindra/client/ClientReadOptions.h"

#include "pindra/client/Client.h"
#include "pindra/core/InvalidExternalReferenceException.h"
#include "pindra/core/PropertyDefinitionFilters.h"

namespace pindra::client {

ClientReadOptions::ClientReadOptions(Client* client)
    : ReadOptions(pindra::core::PropertyDefinitionFilters::ALL_PROPERTIES), mClient(client) {}

pindra::core::ModelObject* ClientReadOptions::resolveExternalObjectReference(
    pindra::core::RelationshipDefinition* relationship, base::core::String reference) const {
    int32_t id;
    try {
        id = reference.asInt32(10);
    } catch (base::core::NumberFormatException const&) {
        // The parse error is translated so that callers see one exception type for both failures:
        // "4x" fails here, while "42" parses and fails below when no object has id 42.
        throw pindra::core::InvalidExternalReferenceException(relationship, reference);
    }
    pindra::core::ModelObject* object = mClient->getObjectWithId(id);
    if (object == nullptr)
        throw pindra::core::InvalidExternalReferenceException(relationship, reference);
    return object;
}

} // namespace pindra::client
