/*
 * Carries a new UUID from construction to the client's model: the init method stores the target
 * ids first and the value second, and updateClientValue later gives the stored value to the
 * attribute's definition.
 */
#include "src/main/model-cpp/requests/UUIDValueChangeRequest.h"

#include "pindra/core/UUIDAttribute.h"
#include "pindra/protocol/ModelObjectFactory.h"

namespace pindra::protocol {

void UUIDValueChangeRequest::initUUIDValueChangeRequest(int32_t objectId, int32_t propertyId,
                                                        base::core::UUID const& value) {
    initAttributeValueChangeRequest(objectId, propertyId);
    initUUIDValueChangeRequestProperties(value);
}

base::core::SmartPtr<UUIDValueChangeRequest> UUIDValueChangeRequest::create(int32_t objectId, int32_t propertyId,
                                                                            base::core::UUID const& value) {
    return createModelObject<UUIDValueChangeRequest>(&UUIDValueChangeRequest::initUUIDValueChangeRequest, objectId,
                                                     propertyId, value);
}

void UUIDValueChangeRequest::updateClientValue(pindra::client::Client*, pindra::core::Member* member) {
    // A null result means the member is not a UUID attribute, and then nothing is set. Otherwise
    // the definition does the setting and learns the owning object from the member's parent.
    if (auto* attribute = getTargetAttribute<pindra::core::UUIDAttribute>(member, "a UUID"))
        attribute->getDefinition()->doSetValue(member->getParent(), getValue());
}

} // namespace pindra::protocol
