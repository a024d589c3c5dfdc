#include "src/main/model-cpp/requests/StringValueChangeRequest.h"

#include "pindra/core/StringAttribute.h"
#include "pindra/protocol/ModelObjectFactory.h"

namespace pindra::protocol {

void StringValueChangeRequest::initStringValueChangeRequest(int32_t objectId, int32_t propertyId,
                                                            base::core::String const& value) {
    initAttributeValueChangeRequest(objectId, propertyId);
    initStringValueChangeRequestProperties(value);
}

base::core::SmartPtr<StringValueChangeRequest> StringValueChangeRequest::create(int32_t objectId, int32_t propertyId,
                                                                                base::core::String const& value) {
    return createModelObject<StringValueChangeRequest>(&StringValueChangeRequest::initStringValueChangeRequest,
                                                       objectId, propertyId, value);
}

void StringValueChangeRequest::updateClientValue(pindra::client::Client*, pindra::core::Member* member) {
    if (auto* attribute = getTargetAttribute<pindra::core::StringAttribute>(member, "a string"))
        attribute->getDefinition()->doSetValue(member->getParent(), getValue());
}

} // namespace pindra::protocol
