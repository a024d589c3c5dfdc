#include "src/main/model-cpp/requests/Int16ArrayValueChangeRequest.h"

#include "pindra/core/Int16ArrayAttribute.h"
#include "pindra/protocol/ModelObjectFactory.h"

namespace pindra::protocol {

void Int16ArrayValueChangeRequest::initInt16ArrayValueChangeRequest(int32_t objectId, int32_t propertyId,
                                                                    std::vector<int16_t> const& value) {
    initAttributeValueChangeRequest(objectId, propertyId);
    initInt16ArrayValueChangeRequestProperties(value);
}

base::core::SmartPtr<Int16ArrayValueChangeRequest>
Int16ArrayValueChangeRequest::create(int32_t objectId, int32_t propertyId, std::vector<int16_t> const& value) {
    return createModelObject<Int16ArrayValueChangeRequest>(
        &Int16ArrayValueChangeRequest::initInt16ArrayValueChangeRequest, objectId, propertyId, value);
}

void Int16ArrayValueChangeRequest::updateClientValue(pindra::client::Client*, pindra::core::Member* member) {
    if (auto* attribute = getTargetAttribute<pindra::core::Int16ArrayAttribute>(member, "an int16 array"))
        attribute->doSetInt16ArrayValue(getValue());
}

} // namespace pindra::protocol
