#include "src/main/model-cpp/requests/PropertyValueChangeRequest.h"

#include "pindra/core/ClassDefinition.h"
#include "pindra/core/Member.h"
#include "pindra/core/ModelObject.h"

namespace pindra::protocol {

void PropertyValueChangeRequest::initPropertyValueChangeRequest(int32_t objectId, int32_t propertyId) {
    initObjectChangeRequest(objectId);
    initPropertyValueChangeRequestProperties(propertyId);
}

void PropertyValueChangeRequest::applyToClientObject(pindra::client::Client* client,
                                                     pindra::core::ModelObject* object) {
    base::core::SmartPtr<pindra::core::Member> member = object->getMember(getPropertyId());
    if (member.isNull()) {
        PINDRA_REPORT_UNSUPPORTED_OPERATION(this, base::core::String(base::core::StringBuilder("No member with id ") +
                                                                     getPropertyId() +
                                                                     " exists on the client for an object of type " +
                                                                     object->getDefinition()->getFullName()));
        return;
    }
    updateClientValue(client, member.get());
}

} // namespace pindra::protocol
