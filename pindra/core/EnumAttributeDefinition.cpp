#include "pindra/core/EnumAttributeDefinition.h"

#include "base/core/Assert.h"
#include "pindra/core/EnumDefinition.h"
#include "pindra/core/EnumValue.h"
#include "pindra/core/EnumValueDefinition.h"
#include "pindra/core/UnknownEnumValueException.h"
#include "pindra/io/ObjectOutput.h"
#include "pindra/io/TypeIdentifier.h"

namespace pindra::core {

void EnumAttributeDefinition::doSetValue(ModelObject*, EnumValue*) const {
    cannotBeChanged();
}

pindra::io::TypeIdentifier* EnumAttributeDefinition::getTypeIdentifier() const {
    return &pindra::io::gInt32;
}

Type* EnumAttributeDefinition::getType() const {
    return getEnumDefinition()->getValueType();
}

bool EnumAttributeDefinition::isAtDefaultValue(ModelObject const* object) const {
    EnumValueDefinition* defaultValue = getDefaultValue();
    return defaultValue && getEnumValue(object) == defaultValue->getEnumValue();
}

void EnumAttributeDefinition::initWithDefaultInitialValue(ModelObject* object) const {
    if (EnumValueDefinition* defaultValue = getDefaultValue()) {
        initValue(object, defaultValue->getEnumValue());
        return;
    }
    EnumDefinition* enumeration = getEnumDefinition();
    // An enumeration without values has no first value to fall back on.
    QUENDA_ASSERT(enumeration->getValueDefinitionCount() > 0, "The enumeration has no values");
    if (enumeration->getValueDefinitionCount() > 0)
        initValue(object, enumeration->getValueDefinitionAt(0)->getEnumValue());
}

void EnumAttributeDefinition::initFromClone(ModelObject* copy, ModelObject const* source, CloneInformation*,
                                            ModelObject const*) const {
    initValue(copy, getEnumValue(source));
}

void EnumAttributeDefinition::readIntoObject(pindra::io::ObjectInput* input, ReadOptions*, ReadInfo*,
                                             pindra::io::TypeIdentifier* type, ModelObject* object) const {
    int32_t id = type->readAsInt32(input);
    EnumValueDefinition* value = getEnumDefinition()->getValueDefinitionWithId(id);
    if (!value)
        throw UnknownEnumValueException(this, id);
    initValue(object, value->getEnumValue());
}

void EnumAttributeDefinition::writeValue(ModelObject const* object, WriteOptions*, pindra::io::ObjectOutput* output,
                                         WriteInfo*) const {
    output->writeInt32(getEnumValue(object)->getId());
}

EnumValue* EnumAttributeDefinition::getEnumValue(ModelObject const* object) const {
    // The generated getValue hands out the stored static value itself, never a new object.
    return static_cast<EnumValue*>(getValue(object));
}

} // namespace pindra::core
