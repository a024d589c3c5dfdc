#include "src/main/model-cpp/requests/FloatArrayValueChangeRequest.h"

#include "pindra/core/FloatArrayAttribute.h"
#include "pindra/protocol/ModelObjectFactory.h"

namespace pindra::protocol {

void FloatArrayValueChangeRequest::initFloatArrayValueChangeRequest(int32_t objectId, int32_t propertyId,
                                                                    std::vector<float> const& value) {
    initAttributeValueChangeRequest(objectId, propertyId);
    initFloatArrayValueChangeRequestProperties(value);
}

base::core::SmartPtr<FloatArrayValueChangeRequest>
FloatArrayValueChangeRequest::create(int32_t objectId, int32_t propertyId, std::vector<float> const& value) {
    return createModelObject<FloatArrayValueChangeRequest>(
        &FloatArrayValueChangeRequest::initFloatArrayValueChangeRequest, objectId, propertyId, value);
}

void FloatArrayValueChangeRequest::updateClientValue(pindra::client::Client*, pindra::core::Member* member) {
    if (auto* attribute = getTargetAttribute<pindra::core::FloatArrayAttribute>(member, "a float array"))
        attribute->doSetFloatArrayValue(getValue());
}

} // namespace pindra::protocol
