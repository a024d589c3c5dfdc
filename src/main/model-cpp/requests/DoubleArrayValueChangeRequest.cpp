/*
 * Carries a complete double array for one attribute and, on the client, stores it in the member if
 * the inherited check accepts that member.
 */
#include "src/main/model-cpp/requests/DoubleArrayValueChangeRequest.h"

#include "pindra/core/DoubleArrayAttribute.h"
#include "pindra/protocol/ModelObjectFactory.h"

namespace pindra::protocol {

void DoubleArrayValueChangeRequest::initDoubleArrayValueChangeRequest(int32_t objectId, int32_t propertyId,
                                                                      std::vector<double> const& value) {
    // The inherited part takes the ids; the call after it sets the array, the one value added
    // here.
    initAttributeValueChangeRequest(objectId, propertyId);
    initDoubleArrayValueChangeRequestProperties(value);
}

base::core::SmartPtr<DoubleArrayValueChangeRequest>
DoubleArrayValueChangeRequest::create(int32_t objectId, int32_t propertyId, std::vector<double> const& value) {
    return createModelObject<DoubleArrayValueChangeRequest>(
        &DoubleArrayValueChangeRequest::initDoubleArrayValueChangeRequest, objectId, propertyId, value);
}

void DoubleArrayValueChangeRequest::updateClientValue(pindra::client::Client*, pindra::core::Member* member) {
    // A refused member gives null and has been reported by then; the array is not looked at, and
    // the attribute keeps its old contents.
    if (auto* attribute = getTargetAttribute<pindra::core::DoubleArrayAttribute>(member, "a double array"))
        attribute->doSetDoubleArrayValue(getValue());
}

} // namespace pindra::protocol
