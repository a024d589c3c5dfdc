#include "pindra/core/InvalidExternalReferenceException.h"

#include "base/core/StringBuilder.h"
#include "pindra/core/ClassDefinition.h"
#include "pindra/core/RelationshipDefinition.h"

namespace pindra::core {

namespace {

base::core::String invalidReferenceMessage(RelationshipDefinition const* definition, base::core::String const& key) {
    base::core::StringBuilder text("Invalid external reference ");
    text + key + " for relationship " + definition->getName() + " in class ";
    if (ClassDefinition const* classDefinition = definition->getClassDefinition())
        text + classDefinition->getFullName();
    text + ".";
    return base::core::String(text);
}

} // namespace

InvalidExternalReferenceException::InvalidExternalReferenceException(RelationshipDefinition const* definition,
                                                                     base::core::String const& key)
    : PropertyException(definition, invalidReferenceMessage(definition, key), nullptr), mKey(key) {}

RelationshipDefinition* InvalidExternalReferenceException::getRelationshipDefinition() const {
    return static_cast<RelationshipDefinition*>(getPropertyDefinition());
}

} // namespace pindra::core
