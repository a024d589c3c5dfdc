#include "src/main/model-cpp/requests/ReleaseItemForMoveChangeRequest.h"

#include "base/core/Assert.h"
#include "pindra/core/ModelObject.h"
#include "pindra/core/MovableOneToOneRelationshipDefinition.h"
#include "pindra/core/OneToOneRelationship.h"
#include "pindra/protocol/ModelObjectFactory.h"
#include "src/main/model-cpp/requests/ChangeRequestChecks.h"

namespace pindra::protocol {

void ReleaseItemForMoveChangeRequest::initReleaseItemForMoveChangeRequest(int32_t objectId, int32_t propertyId) {
    initPropertyValueChangeRequest(objectId, propertyId);
}

base::core::SmartPtr<ReleaseItemForMoveChangeRequest> ReleaseItemForMoveChangeRequest::create(int32_t objectId,
                                                                                              int32_t propertyId) {
    return createModelObject<ReleaseItemForMoveChangeRequest>(
        &ReleaseItemForMoveChangeRequest::initReleaseItemForMoveChangeRequest, objectId, propertyId);
}

void ReleaseItemForMoveChangeRequest::updateClientValue(pindra::client::Client*, pindra::core::Member* member) {
    auto* relationship = dynamic_cast<pindra::core::OneToOneRelationship*>(member);
    auto* movable =
        relationship ? dynamic_cast<pindra::core::MovableOneToOneRelationshipDefinition*>(relationship->getDefinition())
                     : nullptr;
    if (!movable) {
        PINDRA_REPORT_UNSUPPORTED_OPERATION(
            this, wrongMemberKind(getPropertyId(), member->getParent(), member, "a movable one-to-one relationship"));
        return;
    }
    movable->doReleaseObjectForMove(relationship->getParent());
}

} // namespace pindra::protocol
