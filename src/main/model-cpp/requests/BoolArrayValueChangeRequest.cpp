/*
 * Carries a complete bool array for one attribute and, on the client, stores it in the member if
 * the inherited check accepts that member.
 */
#include "src/main/model-cpp/requests/BoolArrayValueChangeRequest.h"

#include "pindra/core/BoolArrayAttribute.h"
#include "pindra/protocol/ModelObjectFactory.h"

namespace pindra::protocol {

void BoolArrayValueChangeRequest::initBoolArrayValueChangeRequest(int32_t objectId, int32_t propertyId,
                                                                  std::vector<bool> const& value) {
    // The inherited ids are set first, then the array that this class adds.
    initAttributeValueChangeRequest(objectId, propertyId);
    initBoolArrayValueChangeRequestProperties(value);
}

base::core::SmartPtr<BoolArrayValueChangeRequest>
BoolArrayValueChangeRequest::create(int32_t objectId, int32_t propertyId, std::vector<bool> const& value) {
    // Both ids are int32_t, so swapping them here would still compile and address the wrong object
    // and member.
    return createModelObject<BoolArrayValueChangeRequest>(&BoolArrayValueChangeRequest::initBoolArrayValueChangeRequest,
                                                          objectId, propertyId, value);
}

void BoolArrayValueChangeRequest::updateClientValue(pindra::client::Client*, pindra::core::Member* member) {
    // Null means that the refusal has been reported already, so no else branch is needed.
    if (auto* attribute = getTargetAttribute<pindra::core::BoolArrayAttribute>(member, "a bool array"))
        attribute->doSetBoolArrayValue(getValue());
}

} // namespace pindra::protocol
