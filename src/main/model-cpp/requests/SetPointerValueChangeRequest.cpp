#include "src/main/model-cpp/requests/SetPointerValueChangeRequest.h"

#include "base/core/Assert.h"
#include "pindra/core/ModelObject.h"
#include "pindra/core/OneToOneRelationship.h"
#include "src/main/model-cpp/requests/ChangeRequestChecks.h"

namespace pindra::protocol {

void SetPointerValueChangeRequest::initSetPointerValueChangeRequest(int32_t objectId, int32_t propertyId) {
    initPropertyValueChangeRequest(objectId, propertyId);
}

void SetPointerValueChangeRequest::updateClientValue(pindra::client::Client* client, pindra::core::Member* member) {
    auto* relationship = dynamic_cast<pindra::core::OneToOneRelationship*>(member);
    if (!relationship) {
        PINDRA_REPORT_UNSUPPORTED_OPERATION(
            this, wrongMemberKind(getPropertyId(), member->getParent(), member, "a one-to-one relationship"));
        return;
    }
    bool refused = false;
    base::core::SmartPtr<pindra::core::ModelObject> value = getNewValueOnClient(client, refused);
    if (refused)
        return;
    pindra::core::ModelObject* owner = relationship->getParent();
    // Setting the target it holds already changes nothing and needs no check.
    if (value && value.get() != relationship->getValue()) {
        base::core::String const refusal = whyRelationshipCannotHold(
            client, owner, relationship->getDefinition(), value.get(), isNewValueNewObject(), relationship->getValue());
        if (refusal.getLength() != 0) {
            PINDRA_REPORT_UNSUPPORTED_OPERATION(this, refusal);
            return;
        }
    }
    relationship->getDefinition()->doSetValue(owner, value.get());
}

} // namespace pindra::protocol
