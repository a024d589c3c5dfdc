/*
 * Builds a removal from the same three numbers as the parent request; what sets it apart is the
 * true returned by isRemoveDeletingSubHierarchy.
 */
#include "src/main/model-cpp/requests/DeleteItemChangeRequest.h"

#include "pindra/protocol/ModelObjectFactory.h"

namespace pindra::protocol {

void DeleteItemChangeRequest::initDeleteItemChangeRequest(int32_t objectId, int32_t relationshipId,
                                                          int32_t indexToRemove) {
    initRemoveItemChangeRequest(objectId, relationshipId, indexToRemove);
}

base::core::SmartPtr<DeleteItemChangeRequest> DeleteItemChangeRequest::create(int32_t objectId, int32_t relationshipId,
                                                                              int32_t indexToRemove) {
    // All three arguments are int32_t, so their order must be kept by hand: object, relationship,
    // index.
    return createModelObject<DeleteItemChangeRequest>(&DeleteItemChangeRequest::initDeleteItemChangeRequest, objectId,
                                                      relationshipId, indexToRemove);
}

} // namespace pindra::protocol
