#include "src/main/model-cpp/requests/Int32ValueChangeRequest.h"

#include "pindra/core/Int32Attribute.h"
#include "pindra/protocol/ModelObjectFactory.h"

namespace pindra::protocol {

void Int32ValueChangeRequest::initInt32ValueChangeRequest(int32_t objectId, int32_t propertyId, int32_t value) {
    initAttributeValueChangeRequest(objectId, propertyId);
    initInt32ValueChangeRequestProperties(value);
}

base::core::SmartPtr<Int32ValueChangeRequest> Int32ValueChangeRequest::create(int32_t objectId, int32_t propertyId,
                                                                              int32_t value) {
    return createModelObject<Int32ValueChangeRequest>(&Int32ValueChangeRequest::initInt32ValueChangeRequest, objectId,
                                                      propertyId, value);
}

void Int32ValueChangeRequest::updateClientValue(pindra::client::Client*, pindra::core::Member* member) {
    if (auto* attribute = getTargetAttribute<pindra::core::Int32Attribute>(member, "an int32"))
        attribute->doSetValue(getValue());
}

} // namespace pindra::protocol
