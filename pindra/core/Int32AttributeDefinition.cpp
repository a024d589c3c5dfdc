#include "pindra/core/Int32AttributeDefinition.h"

#include "pindra/core/CompactBinaryObjectInput.h"
#include "pindra/core/ValueOutOfRangeException.h"
#include "pindra/core/ValueType.h"
#include "pindra/io/ObjectOutput.h"
#include "pindra/io/TypeIdentifier.h"

namespace pindra::core {

void Int32AttributeDefinition::setInt32Value(ModelObject*, int32_t) const {
    cannotBeChanged();
}

void Int32AttributeDefinition::doSetValue(ModelObject*, int32_t) const {
    cannotBeChanged();
}

pindra::io::TypeIdentifier* Int32AttributeDefinition::getTypeIdentifier() const {
    return &pindra::io::gInt32;
}

Type* Int32AttributeDefinition::getType() const {
    return ValueType::getInt32ValueType();
}

base::core::Object* Int32AttributeDefinition::getValue(ModelObject const* object) const {
    return new base::core::Int32(getInt32Value(object));
}

void Int32AttributeDefinition::setValue(ModelObject* object, base::core::Object* value) const {
    setInt32Value(object, toInt32(static_cast<base::core::Number*>(value)));
}

bool Int32AttributeDefinition::isAtDefaultValue(ModelObject const* object) const {
    base::core::Number const* defaultValue = getDefaultValue();
    return defaultValue && static_cast<double>(getInt32Value(object)) == defaultValue->getDoubleValue();
}

void Int32AttributeDefinition::initWithDefaultInitialValue(ModelObject* object) const {
    base::core::Number const* defaultValue = getDefaultValue();
    initValue(object, defaultValue ? bound(defaultValue) : 0);
}

void Int32AttributeDefinition::initFromClone(ModelObject* copy, ModelObject const* source, CloneInformation*,
                                          ModelObject const*) const {
    initValue(copy, getInt32Value(source));
}

void Int32AttributeDefinition::readIntoObject(pindra::io::ObjectInput* input, ReadOptions*, ReadInfo*,
                                           pindra::io::TypeIdentifier* type, ModelObject* object) const {
    auto* compact = CompactBinaryObjectInput::forValueOf(input, type, &pindra::io::gInt32);
    int32_t value = compact ? compact->readInt32() : type->readAsInt32(input);
    if (value < mLowest || value > mHighest)
        throw ValueOutOfRangeException(this, new base::core::Int32(value));
    initValue(object, value);
}

void Int32AttributeDefinition::writeValue(ModelObject const* object, WriteOptions*, pindra::io::ObjectOutput* output,
                                       WriteInfo*) const {
    output->writeInt32(getInt32Value(object));
}

void Int32AttributeDefinition::checkInvariant(ModelObject const* object) const {
    PropertyDefinition::checkInvariant(object);
    getInt32Value(object);
}

int32_t Int32AttributeDefinition::bound(base::core::Number const* box) const {
    return toInt32(box);
}

} // namespace pindra::core
