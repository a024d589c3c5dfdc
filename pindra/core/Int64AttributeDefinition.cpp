#include "pindra/core/Int64AttributeDefinition.h"

#include "pindra/core/CompactBinaryObjectInput.h"
#include "pindra/core/ValueOutOfRangeException.h"
#include "pindra/core/ValueType.h"
#include "pindra/io/ObjectOutput.h"
#include "pindra/io/TypeIdentifier.h"

namespace pindra::core {

void Int64AttributeDefinition::setInt64Value(ModelObject*, int64_t) const {
    cannotBeChanged();
}

void Int64AttributeDefinition::doSetValue(ModelObject*, int64_t) const {
    cannotBeChanged();
}

pindra::io::TypeIdentifier* Int64AttributeDefinition::getTypeIdentifier() const {
    return &pindra::io::gInt64;
}

Type* Int64AttributeDefinition::getType() const {
    return ValueType::getInt64ValueType();
}

base::core::Object* Int64AttributeDefinition::getValue(ModelObject const* object) const {
    return new base::core::Int64(getInt64Value(object));
}

void Int64AttributeDefinition::setValue(ModelObject* object, base::core::Object* value) const {
    setInt64Value(object, toInt64(static_cast<base::core::Number*>(value)));
}

bool Int64AttributeDefinition::isAtDefaultValue(ModelObject const* object) const {
    base::core::Number const* defaultValue = getDefaultValue();
    return defaultValue && static_cast<double>(getInt64Value(object)) == defaultValue->getDoubleValue();
}

void Int64AttributeDefinition::initWithDefaultInitialValue(ModelObject* object) const {
    base::core::Number const* defaultValue = getDefaultValue();
    initValue(object, defaultValue ? bound(defaultValue) : 0);
}

void Int64AttributeDefinition::initFromClone(ModelObject* copy, ModelObject const* source, CloneInformation*,
                                          ModelObject const*) const {
    initValue(copy, getInt64Value(source));
}

void Int64AttributeDefinition::readIntoObject(pindra::io::ObjectInput* input, ReadOptions*, ReadInfo*,
                                           pindra::io::TypeIdentifier* type, ModelObject* object) const {
    auto* compact = CompactBinaryObjectInput::forValueOf(input, type, &pindra::io::gInt64);
    int64_t value = compact ? compact->readInt64() : type->readAsInt64(input);
    if (value < mLowest || value > mHighest)
        throw ValueOutOfRangeException(this, new base::core::Int64(value));
    initValue(object, value);
}

void Int64AttributeDefinition::writeValue(ModelObject const* object, WriteOptions*, pindra::io::ObjectOutput* output,
                                       WriteInfo*) const {
    output->writeInt64(getInt64Value(object));
}

void Int64AttributeDefinition::checkInvariant(ModelObject const* object) const {
    PropertyDefinition::checkInvariant(object);
    getInt64Value(object);
}

int64_t Int64AttributeDefinition::bound(base::core::Number const* box) const {
    return toInt64(box);
}

} // namespace pindra::core
