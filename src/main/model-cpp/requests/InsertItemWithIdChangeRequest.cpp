#include "src/main/model-cpp/requests/InsertItemWithIdChangeRequest.h"

#include "base/core/Assert.h"
#include "base/core/StringBuilder.h"
#include "pindra/client/Client.h"
#include "pindra/protocol/ModelObjectFactory.h"
#include "src/main/model-cpp/requests/ChangeRequestChecks.h"

namespace pindra::protocol {

void InsertItemWithIdChangeRequest::initInsertItemWithIdChangeRequest(int32_t objectId, int32_t relationshipId,
                                                                      int32_t insertIndex, int32_t objectIdToInsert) {
    initInsertItemChangeRequest(objectId, relationshipId, insertIndex);
    initInsertItemWithIdChangeRequestProperties(objectIdToInsert);
}

base::core::SmartPtr<InsertItemWithIdChangeRequest> InsertItemWithIdChangeRequest::create(int32_t objectId,
                                                                                          int32_t relationshipId,
                                                                                          int32_t insertIndex,
                                                                                          int32_t objectIdToInsert) {
    return createModelObject<InsertItemWithIdChangeRequest>(
        &InsertItemWithIdChangeRequest::initInsertItemWithIdChangeRequest, objectId, relationshipId, insertIndex,
        objectIdToInsert);
}

base::core::SmartPtr<pindra::core::ModelObject>
InsertItemWithIdChangeRequest::getObjectToInsertOnClient(pindra::client::Client* client,
                                                         pindra::core::OneToManyRelationship*) {
    base::core::SmartPtr<pindra::core::ModelObject> item(client->getObjectWithId(getObjectIdToInsert()));
    if (!item)
        PINDRA_REPORT_UNSUPPORTED_OPERATION(this, base::core::String(base::core::StringBuilder("No object with id ") +
                                                                     getObjectIdToInsert() +
                                                                     " found to insert into 1-many relationship"));
    return item;
}

} // namespace pindra::protocol
