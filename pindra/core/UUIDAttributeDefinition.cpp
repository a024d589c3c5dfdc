#include "pindra/core/UUIDAttributeDefinition.h"

#include "base/core/Value.h"
#include "pindra/core/ValueType.h"
#include "pindra/io/ObjectOutput.h"
#include "pindra/io/TypeIdentifier.h"

namespace pindra::core {

using base::core::UUID;

void UUIDAttributeDefinition::setUUIDValue(ModelObject*, UUID const&) const {
    cannotBeChanged();
}

void UUIDAttributeDefinition::doSetValue(ModelObject*, UUID const&) const {
    cannotBeChanged();
}

pindra::io::TypeIdentifier* UUIDAttributeDefinition::getTypeIdentifier() const {
    return &pindra::io::gUUID;
}

Type* UUIDAttributeDefinition::getType() const {
    return ValueType::getUUIDValueType();
}

base::core::Object* UUIDAttributeDefinition::getValue(ModelObject const* object) const {
    return new base::core::Value<UUID>(getUUIDValue(object));
}

void UUIDAttributeDefinition::setValue(ModelObject* object, base::core::Object* value) const {
    setUUIDValue(object, static_cast<base::core::Value<UUID>*>(value)->getValue());
}

void UUIDAttributeDefinition::initFromClone(ModelObject* copy, ModelObject const* source, CloneInformation*,
                                            ModelObject const*) const {
    initValue(copy, getUUIDValue(source));
}

void UUIDAttributeDefinition::readIntoObject(pindra::io::ObjectInput* input, ReadOptions*, ReadInfo*,
                                             pindra::io::TypeIdentifier* type, ModelObject* object) const {
    initValue(object, type->readAsUUID(input));
}

void UUIDAttributeDefinition::writeValue(ModelObject const* object, WriteOptions*, pindra::io::ObjectOutput* output,
                                         WriteInfo*) const {
    output->writeUUID(getUUIDValue(object));
}

void UUIDAttributeDefinition::checkInvariant(ModelObject const* object) const {
    PropertyDefinition::checkInvariant(object);
    getUUIDValue(object);
}

} // namespace pindra::core
