#include "src/main/model-cpp/requests/OneToManyRelationshipChangeRequest.h"

#include "base/core/Assert.h"
#include "base/core/StandardStreams.h"
#include "base/core/StringBuilder.h"
#include "pindra/core/ModelObject.h"
#include "pindra/core/OneToManyRelationship.h"
#include "pindra/core/OneToManyRelationshipDefinition.h"
#include "src/main/model-cpp/requests/ChangeRequestChecks.h"

namespace pindra::protocol {

void OneToManyRelationshipChangeRequest::initOneToManyRelationshipChangeRequest(int32_t objectId,
                                                                                int32_t relationshipId) {
    initObjectChangeRequest(objectId);
    initOneToManyRelationshipChangeRequestProperties(relationshipId);
}

void OneToManyRelationshipChangeRequest::applyToClientObject(pindra::client::Client* client,
                                                             pindra::core::ModelObject* object) {
    base::core::SmartPtr<pindra::core::Member> member = object->getMember(getRelationshipId());
    auto* relationship = dynamic_cast<pindra::core::OneToManyRelationship*>(member.get());
    if (!relationship) {
        PINDRA_REPORT_UNSUPPORTED_OPERATION(
            this, wrongMemberKind(getRelationshipId(), object, member.get(), "a one-to-many relationship"));
        return;
    }
    pindra::core::OneToManyRelationshipDefinition* definition = relationship->getDefinition();
    if (!definition->canEditItems()) {
        base::core::getError()->writeLine(base::core::String(
            base::core::StringBuilder("Refused a change from the application: the items of ") + definition->getName() +
            " cannot be edited"));
        return;
    }
    applyToClientRelationship(client, relationship);
}

} // namespace pindra::protocol
