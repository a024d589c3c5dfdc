#include "src/main/model-cpp/requests/InsertItemFromDataChangeRequest.h"

#include "pindra/protocol/ModelObjectFactory.h"
#include "src/main/model-cpp/requests/ChangeRequestChecks.h"

namespace pindra::protocol {

void InsertItemFromDataChangeRequest::initInsertItemFromDataChangeRequest(
    int32_t objectId, int32_t relationshipId, int32_t insertIndex, std::vector<unsigned char> const& objectData) {
    initInsertItemChangeRequest(objectId, relationshipId, insertIndex);
    initInsertItemFromDataChangeRequestProperties(objectData);
}

base::core::SmartPtr<InsertItemFromDataChangeRequest>
InsertItemFromDataChangeRequest::create(int32_t objectId, int32_t relationshipId, int32_t insertIndex,
                                        std::vector<unsigned char> const& objectData) {
    return createModelObject<InsertItemFromDataChangeRequest>(
        &InsertItemFromDataChangeRequest::initInsertItemFromDataChangeRequest, objectId, relationshipId, insertIndex,
        objectData);
}

base::core::SmartPtr<pindra::core::ModelObject>
InsertItemFromDataChangeRequest::getObjectToInsertOnClient(pindra::client::Client* client,
                                                           pindra::core::OneToManyRelationship*) {
    base::core::SmartPtr<pindra::core::ModelObject> item;
    if (!readObjectData(client, getObjectData(), this, true, item))
        return nullptr;
    return item;
}

} // namespace pindra::protocol
