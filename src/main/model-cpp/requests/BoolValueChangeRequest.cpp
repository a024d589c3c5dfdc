/*
 * Carries one bool for one attribute and, on the client, stores it in the member if the inherited
 * check accepts that member.
 */
#include "src/main/model-cpp/requests/BoolValueChangeRequest.h"

#include "pindra/core/BoolAttribute.h"
#include "pindra/protocol/ModelObjectFactory.h"

namespace pindra::protocol {

void BoolValueChangeRequest::initBoolValueChangeRequest(int32_t objectId, int32_t propertyId, bool value) {
    // Ids before value, the same order as the parameters that create passes on.
    initAttributeValueChangeRequest(objectId, propertyId);
    initBoolValueChangeRequestProperties(value);
}

base::core::SmartPtr<BoolValueChangeRequest> BoolValueChangeRequest::create(int32_t objectId, int32_t propertyId,
                                                                            bool value) {
    return createModelObject<BoolValueChangeRequest>(&BoolValueChangeRequest::initBoolValueChangeRequest, objectId,
                                                     propertyId, value);
}

void BoolValueChangeRequest::updateClientValue(pindra::client::Client*, pindra::core::Member* member) {
    // The condition tests the attribute pointer, not the value, so a change to false is written
    // just like a change to true.
    if (auto* attribute = getTargetAttribute<pindra::core::BoolAttribute>(member, "a bool"))
        attribute->doSetValue(getValue());
}

} // namespace pindra::protocol
