#include "src/main/model-cpp/requests/RemoveAllItemsChangeRequest.h"

#include "pindra/core/OneToManyRelationship.h"
#include "pindra/protocol/ModelObjectFactory.h"

namespace pindra::protocol {

void RemoveAllItemsChangeRequest::initRemoveAllItemsChangeRequest(int32_t objectId, int32_t relationshipId) {
    initOneToManyRelationshipChangeRequest(objectId, relationshipId);
}

base::core::SmartPtr<RemoveAllItemsChangeRequest> RemoveAllItemsChangeRequest::create(int32_t objectId,
                                                                                      int32_t relationshipId) {
    return createModelObject<RemoveAllItemsChangeRequest>(&RemoveAllItemsChangeRequest::initRemoveAllItemsChangeRequest,
                                                          objectId, relationshipId);
}

void RemoveAllItemsChangeRequest::applyToClientRelationship(pindra::client::Client*,
                                                            pindra::core::OneToManyRelationship* relationship) {
    relationship->getDefinition()->doRemoveAllItems(relationship->getParent());
}

} // namespace pindra::protocol
