#include "src/main/model-cpp/requests/FloatValueChangeRequest.h"

#include "pindra/core/FloatAttribute.h"
#include "pindra/protocol/ModelObjectFactory.h"

namespace pindra::protocol {

void FloatValueChangeRequest::initFloatValueChangeRequest(int32_t objectId, int32_t propertyId, float value) {
    initAttributeValueChangeRequest(objectId, propertyId);
    initFloatValueChangeRequestProperties(value);
}

base::core::SmartPtr<FloatValueChangeRequest> FloatValueChangeRequest::create(int32_t objectId, int32_t propertyId,
                                                                              float value) {
    return createModelObject<FloatValueChangeRequest>(&FloatValueChangeRequest::initFloatValueChangeRequest, objectId,
                                                      propertyId, value);
}

void FloatValueChangeRequest::updateClientValue(pindra::client::Client*, pindra::core::Member* member) {
    if (auto* attribute = getTargetAttribute<pindra::core::FloatAttribute>(member, "a float"))
        attribute->doSetValue(getValue());
}

} // namespace pindra::protocol
