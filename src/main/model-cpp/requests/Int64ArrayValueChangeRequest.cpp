#include "src/main/model-cpp/requests/Int64ArrayValueChangeRequest.h"

#include "pindra/core/Int64ArrayAttribute.h"
#include "pindra/protocol/ModelObjectFactory.h"

namespace pindra::protocol {

void Int64ArrayValueChangeRequest::initInt64ArrayValueChangeRequest(int32_t objectId, int32_t propertyId,
                                                                    std::vector<int64_t> const& value) {
    initAttributeValueChangeRequest(objectId, propertyId);
    initInt64ArrayValueChangeRequestProperties(value);
}

base::core::SmartPtr<Int64ArrayValueChangeRequest>
Int64ArrayValueChangeRequest::create(int32_t objectId, int32_t propertyId, std::vector<int64_t> const& value) {
    return createModelObject<Int64ArrayValueChangeRequest>(
        &Int64ArrayValueChangeRequest::initInt64ArrayValueChangeRequest, objectId, propertyId, value);
}

void Int64ArrayValueChangeRequest::updateClientValue(pindra::client::Client*, pindra::core::Member* member) {
    if (auto* attribute = getTargetAttribute<pindra::core::Int64ArrayAttribute>(member, "an int64 array"))
        attribute->doSetInt64ArrayValue(getValue());
}

} // namespace pindra::protocol
