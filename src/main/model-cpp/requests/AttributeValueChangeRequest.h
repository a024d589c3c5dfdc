#pragma once

#include "model-gen/pindra_protocol/AttributeValueChangeRequestBase.h"

namespace pindra::protocol {

// The parent of the typed value and array change requests: one new value for one attribute.
class AttributeValueChangeRequest : public AttributeValueChangeRequestBase {
public:
    AttributeValueChangeRequest() = default;
    ~AttributeValueChangeRequest() override = default;

    // Assigns the members, inherited ones first.
    void initAttributeValueChangeRequest(int32_t objectId, int32_t propertyId);

    // The model object's text followed by "objectId = <id> attributeId = <id>".
    base::core::String asString() const override;

protected:
    // The member as the attribute view of this request's value type, or null after a report. Nothing the
    // peer sends is taken on trust: a relationship, an operation, an attribute of another type (whose
    // do-set operation of this type would stop the process) and the object's identity attributes, which
    // only the object manager assigns, are refused; the request is then dropped. `valueType` names the
    // type in the report, with its article ("a double").
    template <class TypedAttribute>
    TypedAttribute* getTargetAttribute(pindra::core::Member* member, char const* valueType) const {
        auto* attribute = dynamic_cast<TypedAttribute*>(member);
        return canUpdate(member, attribute != nullptr, valueType) ? attribute : nullptr;
    }

private:
    bool canUpdate(pindra::core::Member* member, bool hasValueType, char const* valueType) const;
};

} // namespace pindra::protocol
