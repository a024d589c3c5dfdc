#include "pindra/core/FloatAttributeDefinition.h"

#include "pindra/core/ValueOutOfRangeException.h"
#include "pindra/core/ValueType.h"
#include "pindra/io/ObjectOutput.h"
#include "pindra/io/TypeIdentifier.h"

namespace pindra::core {

void FloatAttributeDefinition::setFloatValue(ModelObject*, float) const {
    cannotBeChanged();
}

void FloatAttributeDefinition::doSetValue(ModelObject*, float) const {
    cannotBeChanged();
}

pindra::io::TypeIdentifier* FloatAttributeDefinition::getTypeIdentifier() const {
    return &pindra::io::gFloat;
}

Type* FloatAttributeDefinition::getType() const {
    return ValueType::getFloatValueType();
}

base::core::Object* FloatAttributeDefinition::getValue(ModelObject const* object) const {
    return new base::core::Float(getFloatValue(object));
}

void FloatAttributeDefinition::setValue(ModelObject* object, base::core::Object* value) const {
    setFloatValue(object, static_cast<base::core::Number*>(value)->getFloatValue());
}

bool FloatAttributeDefinition::isAtDefaultValue(ModelObject const* object) const {
    base::core::Number const* defaultValue = getDefaultValue();
    return defaultValue && static_cast<double>(getFloatValue(object)) == defaultValue->getDoubleValue();
}

void FloatAttributeDefinition::initWithDefaultInitialValue(ModelObject* object) const {
    base::core::Number const* defaultValue = getDefaultValue();
    initValue(object, defaultValue ? bound(defaultValue) : 0.0f);
}

void FloatAttributeDefinition::initFromClone(ModelObject* copy, ModelObject const* source, CloneInformation*,
                                          ModelObject const*) const {
    initValue(copy, getFloatValue(source));
}

void FloatAttributeDefinition::readIntoObject(pindra::io::ObjectInput* input, ReadOptions*, ReadInfo*,
                                           pindra::io::TypeIdentifier* type, ModelObject* object) const {
    float value = type->readAsFloat(input);
    // Ordered comparisons, so a NaN passes.
    base::core::Number const* minValue = getMinValue();
    base::core::Number const* maxValue = getMaxValue();
    if ((minValue && value < bound(minValue)) || (maxValue && value > bound(maxValue)))
        throw ValueOutOfRangeException(this, new base::core::Float(value));
    initValue(object, value);
}

void FloatAttributeDefinition::writeValue(ModelObject const* object, WriteOptions*, pindra::io::ObjectOutput* output,
                                       WriteInfo*) const {
    output->writeFloat(getFloatValue(object));
}

void FloatAttributeDefinition::checkInvariant(ModelObject const* object) const {
    PropertyDefinition::checkInvariant(object);
    getFloatValue(object);
}

float FloatAttributeDefinition::bound(base::core::Number const* box) const {
    return box->getFloatValue();
}

} // namespace pindra::core
