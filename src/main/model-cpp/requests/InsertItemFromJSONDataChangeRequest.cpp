#include "src/main/model-cpp/requests/InsertItemFromJSONDataChangeRequest.h"

#include "pindra/protocol/ModelObjectFactory.h"
#include "src/main/model-cpp/requests/ChangeRequestChecks.h"

namespace pindra::protocol {

void InsertItemFromJSONDataChangeRequest::initInsertItemFromJSONDataChangeRequest(
    int32_t objectId, int32_t relationshipId, int32_t insertIndex, base::core::String const& objectData) {
    initInsertItemChangeRequest(objectId, relationshipId, insertIndex);
    initInsertItemFromJSONDataChangeRequestProperties(objectData);
}

base::core::SmartPtr<InsertItemFromJSONDataChangeRequest>
InsertItemFromJSONDataChangeRequest::create(int32_t objectId, int32_t relationshipId, int32_t insertIndex,
                                            base::core::String const& objectData) {
    return createModelObject<InsertItemFromJSONDataChangeRequest>(
        &InsertItemFromJSONDataChangeRequest::initInsertItemFromJSONDataChangeRequest, objectId, relationshipId,
        insertIndex, objectData);
}

base::core::SmartPtr<pindra::core::ModelObject>
InsertItemFromJSONDataChangeRequest::getObjectToInsertOnClient(pindra::client::Client* client,
                                                               pindra::core::OneToManyRelationship*) {
    base::core::SmartPtr<pindra::core::ModelObject> item;
    if (!readJSONObjectData(client, getObjectData(), this, true, item))
        return nullptr;
    return item;
}

} // namespace pindra::protocol
