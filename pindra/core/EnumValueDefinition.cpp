/*
 * Answers by delegation: the id comes from the static value, while module and type come from the
 * enumeration and are null until setEnumDefinition links one.
 */
#include "pindra/core/EnumValueDefinition.h"

#include "pindra/core/EnumDefinition.h"
#include "pindra/core/EnumValue.h"

namespace pindra::core {

// Reads the name at once, so value must not be null.
EnumValueDefinition::EnumValueDefinition(EnumValue* value) : DefinitionWithType(value->getName()), mEnumValue(value) {}

ModuleDefinition* EnumValueDefinition::getModuleDefinition() const {
    return mEnumDefinition ? mEnumDefinition->getModuleDefinition() : nullptr;
}

Type* EnumValueDefinition::getType() const {
    return mEnumDefinition ? mEnumDefinition->getType() : nullptr;
}

int32_t EnumValueDefinition::getId() const {
    return mEnumValue->getId();
}

} // namespace pindra::core
