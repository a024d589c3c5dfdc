/*
 * Builds and searches the ordered value list of one enumeration. addValueDefinition wraps a static
 * value in a definition and links it back here, which is how that definition reaches its module
 * and type. Lookups by id or name scan the list from the front, so a duplicate added later is
 * never returned by them.
 */
#include "pindra/core/EnumDefinition.h"

#include "base/core/StringBuilder.h"
#include "pindra/core/EnumValue.h"
#include "pindra/core/EnumValueDefinition.h"
#include "pindra/core/ModuleDefinition.h"
#include "pindra/core/Type.h"

namespace pindra::core {

using base::core::String;

EnumDefinition::EnumDefinition(String const& name, int32_t id) : DefinitionWithType(name), mId(id) {}

EnumDefinition::~EnumDefinition() {
    // Each entry is cleared before it is released.
    for (auto& value : mValueDefinitions)
        value = nullptr;
}

String EnumDefinition::getFullName() const {
    if (!mModuleDefinition)
        return getName();
    return String(base::core::StringBuilder(mModuleDefinition->getName()) + "." + getName());
}

EnumValueDefinition* EnumDefinition::getValueDefinitionAt(uint64_t index) const {
    return mValueDefinitions[index].get();
}

EnumValueDefinition* EnumDefinition::getValueDefinitionWithId(int32_t id) const {
    for (auto const& value : mValueDefinitions)
        if (value->getId() == id)
            return value.get();
    return nullptr;
}

EnumValueDefinition* EnumDefinition::getValueDefinitionWithName(String const& name) const {
    for (auto const& value : mValueDefinitions)
        if (value->getName() == name)
            return value.get();
    return nullptr;
}

void EnumDefinition::addValueDefinition(EnumValue* value) {
    base::core::SmartPtr<EnumValueDefinition> definition(new EnumValueDefinition(value));
    // The vector takes its own reference, which keeps the definition alive after the local smart
    // pointer goes.
    mValueDefinitions.push_back(definition);
    // The link back is a plain pointer, so the two do not keep each other alive.
    definition->setEnumDefinition(this);
}

} // namespace pindra::core
