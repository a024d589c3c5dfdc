#include "src/main/model-cpp/requests/Int32ArrayValueChangeRequest.h"

#include "pindra/core/Int32ArrayAttribute.h"
#include "pindra/protocol/ModelObjectFactory.h"

namespace pindra::protocol {

void Int32ArrayValueChangeRequest::initInt32ArrayValueChangeRequest(int32_t objectId, int32_t propertyId,
                                                                    std::vector<int32_t> const& value) {
    initAttributeValueChangeRequest(objectId, propertyId);
    initInt32ArrayValueChangeRequestProperties(value);
}

base::core::SmartPtr<Int32ArrayValueChangeRequest>
Int32ArrayValueChangeRequest::create(int32_t objectId, int32_t propertyId, std::vector<int32_t> const& value) {
    return createModelObject<Int32ArrayValueChangeRequest>(
        &Int32ArrayValueChangeRequest::initInt32ArrayValueChangeRequest, objectId, propertyId, value);
}

void Int32ArrayValueChangeRequest::updateClientValue(pindra::client::Client*, pindra::core::Member* member) {
    if (auto* attribute = getTargetAttribute<pindra::core::Int32ArrayAttribute>(member, "an int32 array"))
        attribute->doSetInt32ArrayValue(getValue());
}

} // namespace pindra::protocol
