/*
 * Serves an attribute that holds a single bool, leaving the field access to getBoolValue and
 * initValue of the subclass. Defaults, clones and values from a stream are stored with initValue,
 * which bypasses the setters. The generic setValue goes through setBoolValue, which refuses here
 * unless it is overridden.
 */
#include "pindra/core/BoolAttributeDefinition.h"

#include "pindra/core/CompactBinaryObjectInput.h"
#include "pindra/core/ValueType.h"
#include "pindra/io/ObjectOutput.h"
#include "pindra/io/TypeIdentifier.h"

namespace pindra::core {

void BoolAttributeDefinition::setBoolValue(ModelObject*, bool) const {
    cannotBeChanged();
}

void BoolAttributeDefinition::doSetValue(ModelObject*, bool) const {
    cannotBeChanged();
}

pindra::io::TypeIdentifier* BoolAttributeDefinition::getTypeIdentifier() const {
    return &pindra::io::gBool;
}

Type* BoolAttributeDefinition::getType() const {
    return ValueType::getBoolValueType();
}

base::core::Object* BoolAttributeDefinition::getValue(ModelObject const* object) const {
    return base::core::BoolObject::get(getBoolValue(object));
}

void BoolAttributeDefinition::setValue(ModelObject* object, base::core::Object* value) const {
    // The cast is unchecked, so value must be a non-null BoolObject.
    setBoolValue(object, static_cast<base::core::BoolObject*>(value)->getValue());
}

bool BoolAttributeDefinition::isAtDefaultValue(ModelObject const* object) const {
    // Without a default the answer is false even for a field that holds false, although
    // initWithDefaultInitialValue puts false there.
    return mDefaultValue && getBoolValue(object) == mDefaultValue->getValue();
}

void BoolAttributeDefinition::initWithDefaultInitialValue(ModelObject* object) const {
    initValue(object, mDefaultValue ? mDefaultValue->getValue() : false);
}

void BoolAttributeDefinition::initFromClone(ModelObject* copy, ModelObject const* source, CloneInformation*,
                                            ModelObject const*) const {
    initValue(copy, getBoolValue(source));
}

void BoolAttributeDefinition::readIntoObject(pindra::io::ObjectInput* input, ReadOptions*, ReadInfo*,
                                             pindra::io::TypeIdentifier* type, ModelObject* object) const {
    // A non-null result allows a direct read from the compact input; otherwise the type found in
    // the stream does the reading.
    auto* compact = CompactBinaryObjectInput::forValueOf(input, type, &pindra::io::gBool);
    initValue(object, compact ? compact->readBoolean() : type->readAsBool(input));
}

void BoolAttributeDefinition::writeValue(ModelObject const* object, WriteOptions*, pindra::io::ObjectOutput* output,
                                         WriteInfo*) const {
    output->writeBoolean(getBoolValue(object));
}

} // namespace pindra::core
