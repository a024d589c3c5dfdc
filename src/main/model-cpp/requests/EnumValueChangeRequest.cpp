/*
 * Changes an enumeration attribute by the id of the new value. The update has two gates: the
 * inherited check must accept the member, and the id must then be found in that attribute's own
 * enumeration. Failing either one leaves a report and the old value in place.
 */
#include "src/main/model-cpp/requests/EnumValueChangeRequest.h"

#include "pindra/core/EnumAttribute.h"
#include "pindra/core/EnumDefinition.h"
#include "pindra/core/EnumValueDefinition.h"
#include "pindra/protocol/ModelObjectFactory.h"

namespace pindra::protocol {

void EnumValueChangeRequest::initEnumValueChangeRequest(int32_t objectId, int32_t propertyId, int32_t enumValueId) {
    initAttributeValueChangeRequest(objectId, propertyId);
    initEnumValueChangeRequestProperties(enumValueId);
}

base::core::SmartPtr<EnumValueChangeRequest> EnumValueChangeRequest::create(int32_t objectId, int32_t propertyId,
                                                                            int32_t enumValueId) {
    return createModelObject<EnumValueChangeRequest>(&EnumValueChangeRequest::initEnumValueChangeRequest, objectId,
                                                     propertyId, enumValueId);
}

void EnumValueChangeRequest::updateClientValue(pindra::client::Client*, pindra::core::Member* member) {
    auto* attribute = getTargetAttribute<pindra::core::EnumAttribute>(member, "an enumeration");
    // The inherited check has reported the reason already.
    if (attribute == nullptr)
        return;
    pindra::core::EnumAttributeDefinition* definition = attribute->getDefinition();
    pindra::core::EnumDefinition* enumeration = definition->getEnumDefinition();
    // The id is resolved in the enumeration of the attribute being changed, so it has meaning only
    // together with the property id. If that enumeration has no value with id 9, a request for 9
    // ends in the report below.
    pindra::core::EnumValueDefinition* value = enumeration->getValueDefinitionWithId(getEnumValueId());
    if (value == nullptr) {
        PINDRA_REPORT_UNSUPPORTED_OPERATION(this, base::core::String(base::core::StringBuilder("No value with id ") +
                                                                     getEnumValueId() + " exists in the enumeration " +
                                                                     enumeration->getFullName()));
        return;
    }
    // Unlike the other typed requests, this one writes through the attribute's definition, which
    // therefore needs the owning object as an argument. What is passed on is the resolved enum
    // value, not the id from the request.
    definition->doSetValue(member->getParent(), value->getEnumValue());
}

} // namespace pindra::protocol
