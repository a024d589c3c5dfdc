#include "src/main/model-cpp/requests/Int64ValueChangeRequest.h"

#include "pindra/core/Int64Attribute.h"
#include "pindra/protocol/ModelObjectFactory.h"

namespace pindra::protocol {

void Int64ValueChangeRequest::initInt64ValueChangeRequest(int32_t objectId, int32_t propertyId, int64_t value) {
    initAttributeValueChangeRequest(objectId, propertyId);
    initInt64ValueChangeRequestProperties(value);
}

base::core::SmartPtr<Int64ValueChangeRequest> Int64ValueChangeRequest::create(int32_t objectId, int32_t propertyId,
                                                                              int64_t value) {
    return createModelObject<Int64ValueChangeRequest>(&Int64ValueChangeRequest::initInt64ValueChangeRequest, objectId,
                                                      propertyId, value);
}

void Int64ValueChangeRequest::updateClientValue(pindra::client::Client*, pindra::core::Member* member) {
    if (auto* attribute = getTargetAttribute<pindra::core::Int64Attribute>(member, "an int64"))
        attribute->doSetValue(getValue());
}

} // namespace pindra::protocol
