/*
 * Composes the message from the relationship's definition before the base class is constructed,
 * and keeps the definition for whoever catches the exception.
 */
#include "pindra/core/NullValueNotAllowedException.h"

#include "base/core/StringBuilder.h"
#include "pindra/core/ClassDefinition.h"
#include "pindra/core/OneToOneRelationshipDefinition.h"

namespace pindra::core {

namespace {

base::core::String nullValueMessage(OneToOneRelationshipDefinition const* definition) {
    base::core::StringBuilder text("Null value is not allowed for relationship ");
    text + definition->getName() + " in class ";
    // A relationship that belongs to no class yet gives null here; the message then ends in "in
    // class ." instead of failing.
    if (ClassDefinition const* classDefinition = definition->getClassDefinition())
        text + classDefinition->getFullName();
    text + ".";
    return base::core::String(text);
}

} // namespace

NullValueNotAllowedException::NullValueNotAllowedException(OneToOneRelationshipDefinition const* definition)
    : SerializationException(nullValueMessage(definition), nullptr),
      mDefinition(const_cast<OneToOneRelationshipDefinition*>(definition)) {}

} // namespace pindra::core
