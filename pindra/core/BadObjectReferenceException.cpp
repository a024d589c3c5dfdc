/*
 * Composes the message from the definition and the index before the base class is constructed, and
 * gets the definition back from the base when asked.
 */
#include "pindra/core/BadObjectReferenceException.h"

#include "base/core/StringBuilder.h"
#include "pindra/core/ClassDefinition.h"
#include "pindra/core/RelationshipDefinition.h"

namespace pindra::core {

namespace {

base::core::String badReferenceMessage(RelationshipDefinition const* definition, int32_t index) {
    base::core::StringBuilder text("Bad object reference ");
    text + index + " for relationship " + definition->getName() + " in class ";
    // Without a class the name is left out: index 7 and relationship "notes" give "Bad object
    // reference 7 for relationship notes in class .".
    if (ClassDefinition const* classDefinition = definition->getClassDefinition())
        text + classDefinition->getFullName();
    text + ".";
    return base::core::String(text);
}

} // namespace

BadObjectReferenceException::BadObjectReferenceException(RelationshipDefinition const* definition, int32_t index)
    : PropertyException(definition, badReferenceMessage(definition, index), nullptr), mIndex(index) {}

RelationshipDefinition* BadObjectReferenceException::getRelationshipDefinition() const {
    // The constructor accepts only a RelationshipDefinition, so this unchecked downcast holds.
    return static_cast<RelationshipDefinition*>(getPropertyDefinition());
}

} // namespace pindra::core
