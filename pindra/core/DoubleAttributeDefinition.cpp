#include "pindra/core/DoubleAttributeDefinition.h"

#include "pindra/core/CompactBinaryObjectInput.h"
#include "pindra/core/ValueOutOfRangeException.h"
#include "pindra/core/ValueType.h"
#include "pindra/io/ObjectOutput.h"
#include "pindra/io/TypeIdentifier.h"

namespace pindra::core {

void DoubleAttributeDefinition::setDoubleValue(ModelObject*, double) const {
    cannotBeChanged();
}

void DoubleAttributeDefinition::doSetValue(ModelObject*, double) const {
    cannotBeChanged();
}

pindra::io::TypeIdentifier* DoubleAttributeDefinition::getTypeIdentifier() const {
    return &pindra::io::gDouble;
}

Type* DoubleAttributeDefinition::getType() const {
    return ValueType::getDoubleValueType();
}

base::core::Object* DoubleAttributeDefinition::getValue(ModelObject const* object) const {
    return new base::core::Double(getDoubleValue(object));
}

void DoubleAttributeDefinition::setValue(ModelObject* object, base::core::Object* value) const {
    setDoubleValue(object, static_cast<base::core::Number*>(value)->getDoubleValue());
}

bool DoubleAttributeDefinition::isAtDefaultValue(ModelObject const* object) const {
    base::core::Number const* defaultValue = getDefaultValue();
    return defaultValue && static_cast<double>(getDoubleValue(object)) == defaultValue->getDoubleValue();
}

void DoubleAttributeDefinition::initWithDefaultInitialValue(ModelObject* object) const {
    base::core::Number const* defaultValue = getDefaultValue();
    initValue(object, defaultValue ? bound(defaultValue) : 0.0);
}

void DoubleAttributeDefinition::initFromClone(ModelObject* copy, ModelObject const* source, CloneInformation*,
                                          ModelObject const*) const {
    initValue(copy, getDoubleValue(source));
}

void DoubleAttributeDefinition::readIntoObject(pindra::io::ObjectInput* input, ReadOptions*, ReadInfo*,
                                           pindra::io::TypeIdentifier* type, ModelObject* object) const {
    auto* compact = CompactBinaryObjectInput::forValueOf(input, type, &pindra::io::gDouble);
    double value = compact ? compact->readDouble() : type->readAsDouble(input);
    // Ordered comparisons, so a NaN passes.
    base::core::Number const* minValue = getMinValue();
    base::core::Number const* maxValue = getMaxValue();
    if ((minValue && value < bound(minValue)) || (maxValue && value > bound(maxValue)))
        throw ValueOutOfRangeException(this, new base::core::Double(value));
    initValue(object, value);
}

void DoubleAttributeDefinition::writeValue(ModelObject const* object, WriteOptions*, pindra::io::ObjectOutput* output,
                                       WriteInfo*) const {
    output->writeDouble(getDoubleValue(object));
}

void DoubleAttributeDefinition::checkInvariant(ModelObject const* object) const {
    PropertyDefinition::checkInvariant(object);
    getDoubleValue(object);
}

double DoubleAttributeDefinition::bound(base::core::Number const* box) const {
    return box->getDoubleValue();
}

} // namespace pindra::core
