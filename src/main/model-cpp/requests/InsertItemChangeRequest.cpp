#include "src/main/model-cpp/requests/InsertItemChangeRequest.h"

#include "base/core/Assert.h"
#include "base/core/StringBuilder.h"
#include "pindra/core/ModelObject.h"
#include "pindra/core/OneToManyRelationship.h"
#include "src/main/model-cpp/requests/ChangeRequestChecks.h"

namespace pindra::protocol {

void InsertItemChangeRequest::initInsertItemChangeRequest(int32_t objectId, int32_t relationshipId,
                                                          int32_t insertIndex) {
    initOneToManyRelationshipChangeRequest(objectId, relationshipId);
    initInsertItemChangeRequestProperties(insertIndex);
}

void InsertItemChangeRequest::applyToClientRelationship(pindra::client::Client* client,
                                                        pindra::core::OneToManyRelationship* relationship) {
    pindra::core::OneToManyRelationshipDefinition* definition = relationship->getDefinition();
    int32_t const index = getInsertIndex();
    uint64_t const count = relationship->getCount();
    if (index < 0 || static_cast<uint64_t>(index) > count) {
        PINDRA_REPORT_UNSUPPORTED_OPERATION(this,
                                            base::core::String(base::core::StringBuilder("Insert index ") + index +
                                                               " is out of range for relationship " +
                                                               definition->getName() + " with " + count + " items"));
        return;
    }
    base::core::SmartPtr<pindra::core::ModelObject> item = getObjectToInsertOnClient(client, relationship);
    if (!item)
        return;
    pindra::core::ModelObject* owner = relationship->getParent();
    base::core::String const refusal =
        whyRelationshipCannotHold(client, owner, definition, item.get(), isInsertingNewObject());
    if (refusal.getLength() != 0) {
        PINDRA_REPORT_UNSUPPORTED_OPERATION(this, refusal);
        return;
    }
    definition->doAddItem(owner, item.get(), static_cast<unsigned long>(index));
}

} // namespace pindra::protocol
