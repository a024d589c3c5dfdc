#include "src/main/model-cpp/requests/RemoveItemChangeRequest.h"

#include "base/core/Assert.h"
#include "base/core/StringBuilder.h"
#include "pindra/core/OneToManyRelationship.h"
#include "pindra/protocol/ModelObjectFactory.h"
#include "src/main/model-cpp/requests/ChangeRequestChecks.h"

namespace pindra::protocol {

void RemoveItemChangeRequest::initRemoveItemChangeRequest(int32_t objectId, int32_t relationshipId,
                                                          int32_t indexToRemove) {
    initOneToManyRelationshipChangeRequest(objectId, relationshipId);
    initRemoveItemChangeRequestProperties(indexToRemove);
}

base::core::SmartPtr<RemoveItemChangeRequest> RemoveItemChangeRequest::create(int32_t objectId, int32_t relationshipId,
                                                                              int32_t indexToRemove) {
    return createModelObject<RemoveItemChangeRequest>(&RemoveItemChangeRequest::initRemoveItemChangeRequest, objectId,
                                                      relationshipId, indexToRemove);
}

void RemoveItemChangeRequest::applyToClientRelationship(pindra::client::Client*,
                                                        pindra::core::OneToManyRelationship* relationship) {
    pindra::core::OneToManyRelationshipDefinition* definition = relationship->getDefinition();
    int32_t const index = getIndexToRemove();
    uint64_t const count = relationship->getCount();
    // A list read from the wire may hold an empty place (a null entry): nothing there to remove.
    pindra::core::ModelObject* item = index >= 0 && static_cast<uint64_t>(index) < count
                                          ? relationship->getItemAt(static_cast<uint64_t>(index))
                                          : nullptr;
    if (!item) {
        PINDRA_REPORT_UNSUPPORTED_OPERATION(
            this, base::core::String(base::core::StringBuilder("No item at index ") + index + " of relationship " +
                                     definition->getName() + " with " + count + " items"));
        return;
    }
    definition->doRemoveItem(relationship->getParent(), item, static_cast<unsigned long>(index),
                             isRemoveDeletingSubHierarchy());
}

} // namespace pindra::protocol
