/*
 * Applies a list of messages to the client in order, choosing the treatment of each entry by its
 * model class. A flag per composite is held for the duration of the loop and stops re-entry.
 * Nested composites come back through the same virtual applyToClient, each with its own flag.
 */
#include "src/main/model-cpp/requests/CompositeRequest.h"

#include "model-gen/pindra_protocol/ProtocolValueClass.h"
#include "model-gen/pindra_protocol/RequestClass.h"
#include "pindra/client/Client.h"
#include "pindra/protocol/ModelObjectFactory.h"
#include "src/main/model-cpp/values/ProtocolValue.h"

namespace pindra::protocol {

void CompositeRequest::initCompositeRequest() {
    initRequest();
}

base::core::SmartPtr<CompositeRequest> CompositeRequest::create() {
    return createModelObject<CompositeRequest>(&CompositeRequest::initCompositeRequest);
}

void CompositeRequest::applyToClient(pindra::client::Client* client) {
    // If A holds B and B holds A, the inner call on A reports and returns here; B then goes on
    // with its next entry, and A after it.
    if (mApplying) {
        PINDRA_REPORT_UNSUPPORTED_OPERATION(this, "A composite request cannot contain itself");
        return;
    }
    // Cleared also when an entry throws, so that the composite stays usable.
    struct ApplyingMark {
        bool& flag;
        ~ApplyingMark() { flag = false; }
    };
    mApplying = true;
    ApplyingMark mark{mApplying};
    for (uint64_t i = 0; i < getRequestCount(); ++i) {
        pindra::core::ModelObject* entry = getRequestAt(i);
        // An entry read as the null marker has no class to test.
        if (entry == nullptr)
            continue;
        pindra::core::ClassDefinition* definition = entry->getDefinition();
        // The class test is what makes the static_cast below valid, so the two must name matching
        // types.
        if (definition->inherits(RequestClass::getInstance()))
            static_cast<Request*>(entry)->applyToClient(client);
        else if (definition->inherits(ProtocolValueClass::getInstance()))
            client->procesValueResponse(static_cast<ProtocolValue*>(entry));
    }
}

} // namespace pindra::protocol
