/*
 * Carries a complete byte array for one attribute and, on the client, stores it in the member if
 * the inherited check accepts that member.
 */
#include "src/main/model-cpp/requests/ByteArrayValueChangeRequest.h"

#include "pindra/core/ByteArrayAttribute.h"
#include "pindra/protocol/ModelObjectFactory.h"

namespace pindra::protocol {

void ByteArrayValueChangeRequest::initByteArrayValueChangeRequest(int32_t objectId, int32_t propertyId,
                                                                  std::vector<unsigned char> const& value) {
    initAttributeValueChangeRequest(objectId, propertyId);
    initByteArrayValueChangeRequestProperties(value);
}

base::core::SmartPtr<ByteArrayValueChangeRequest>
ByteArrayValueChangeRequest::create(int32_t objectId, int32_t propertyId, std::vector<unsigned char> const& value) {
    // The arguments follow the init method's parameter order; the two ids share a type, so the
    // compiler would not notice a swap.
    return createModelObject<ByteArrayValueChangeRequest>(&ByteArrayValueChangeRequest::initByteArrayValueChangeRequest,
                                                          objectId, propertyId, value);
}

void ByteArrayValueChangeRequest::updateClientValue(pindra::client::Client*, pindra::core::Member* member) {
    // The member alone decides whether the write happens: an empty array is handed on like a
    // filled one.
    if (auto* attribute = getTargetAttribute<pindra::core::ByteArrayAttribute>(member, "a byte array"))
        attribute->doSetByteArrayValue(getValue());
}

} // namespace pindra::protocol
