#include "src/main/model-cpp/requests/StringArrayValueChangeRequest.h"

#include "pindra/core/StringArrayAttribute.h"
#include "pindra/protocol/ModelObjectFactory.h"

namespace pindra::protocol {

void StringArrayValueChangeRequest::initStringArrayValueChangeRequest(int32_t objectId, int32_t propertyId,
                                                                      std::vector<base::core::String> const& value) {
    initAttributeValueChangeRequest(objectId, propertyId);
    initStringArrayValueChangeRequestProperties(value);
}

base::core::SmartPtr<StringArrayValueChangeRequest>
StringArrayValueChangeRequest::create(int32_t objectId, int32_t propertyId,
                                      std::vector<base::core::String> const& value) {
    return createModelObject<StringArrayValueChangeRequest>(
        &StringArrayValueChangeRequest::initStringArrayValueChangeRequest, objectId, propertyId, value);
}

void StringArrayValueChangeRequest::updateClientValue(pindra::client::Client*, pindra::core::Member* member) {
    if (auto* attribute = getTargetAttribute<pindra::core::StringArrayAttribute>(member, "a string array"))
        attribute->doSetStringArrayValue(getValue());
}

} // namespace pindra::protocol
