/*
 * Decides whether a peer's new value may reach an attribute. getTargetAttribute in the header
 * casts the member to the subclass's attribute type and passes the outcome to canUpdate, which
 * reports and refuses a failed cast or an identity attribute. The typed subclasses write through
 * the pointer that comes back, which is null after a refusal.
 */
#include "src/main/model-cpp/requests/AttributeValueChangeRequest.h"

#include "pindra/core/Member.h"
#include "pindra/core/ModelObject.h"
#include "pindra/core/ObjectClassDefinition.h"
#include "pindra/core/UniqueObjectClassDefinition.h"

namespace pindra::protocol {

void AttributeValueChangeRequest::initAttributeValueChangeRequest(int32_t objectId, int32_t propertyId) {
    initPropertyValueChangeRequest(objectId, propertyId);
}

namespace {

// The member must be non-null and have a parent, because the type name comes from the parent's
// definition.
base::core::StringBuilder describeMember(int32_t memberId, pindra::core::Member const* member) {
    base::core::StringBuilder text("The member with id ");
    // The builder's + appends in place, so the text is kept although the result of the expression
    // is dropped.
    text + memberId + " of an object of type " + member->getParent()->getDefinition()->getFullName();
    return text;
}

bool isIdentityAttribute(pindra::core::MemberDefinition const* definition) {
    return dynamic_cast<pindra::core::ObjectClassDefinition::IDAttributeDefinition const*>(definition) != nullptr ||
           dynamic_cast<pindra::core::UniqueObjectClassDefinition::UUIDAttributeDefinition const*>(definition) !=
               nullptr;
}

} // namespace

base::core::String AttributeValueChangeRequest::asString() const {
    base::core::StringBuilder text(AttributeValueChangeRequestBase::asString());
    text + "objectId = " + getObjectId() + " attributeId = " + getPropertyId();
    return base::core::String(text);
}

bool AttributeValueChangeRequest::canUpdate(pindra::core::Member* member, bool hasValueType,
                                            char const* valueType) const {
    // A failed cast arrives here as false. With id 7 and "a double" the report ends in "is not a
    // double attribute", which is why valueType carries its article.
    if (!hasValueType) {
        PINDRA_REPORT_UNSUPPORTED_OPERATION(
            this, base::core::String(describeMember(getPropertyId(), member) + " is not " + valueType + " attribute"));
        return false;
    }
    if (isIdentityAttribute(member->getDefinition())) {
        PINDRA_REPORT_UNSUPPORTED_OPERATION(
            this, base::core::String(describeMember(getPropertyId(), member) +
                                     " is an identity attribute that the peer cannot change"));
        return false;
    }
    return true;
}

} // namespace pindra::protocol
