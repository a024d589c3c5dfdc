/*
 * Serves an attribute whose value is a whole vector of bools, working on the field that
 * getFieldPointer hands out. Reading, writing and cloning go straight to that field. The generic
 * setValue unpacks a boxed vector and passes it to setBoolArrayValue, which refuses here, as does
 * doSetBoolArrayValue, so the attribute can be set only where those two are overridden.
 */
#include "pindra/core/BoolArrayAttributeDefinition.h"

#include "pindra/core/ValueType.h"
#include "base/core/Vector.h"
#include "pindra/io/ObjectOutput.h"
#include "pindra/io/TypeIdentifier.h"

namespace pindra::core {

namespace {

using Box = base::core::Vector<bool>;

} // namespace

pindra::io::TypeIdentifier* BoolArrayAttributeDefinition::getTypeIdentifier() const {
    return &pindra::io::gBoolArray;
}

Type* BoolArrayAttributeDefinition::getType() const {
    return ValueType::getBoolArrayValueType();
}

base::core::Object* BoolArrayAttributeDefinition::getValue(ModelObject const* object) const {
    // Each call makes a new box, unlike a single bool, whose two boxed objects are shared.
    return new Box(*getFieldPointer(object));
}

void BoolArrayAttributeDefinition::setValue(ModelObject* object, base::core::Object* value) const {
    // The cast is unchecked, so value must be a non-null Box.
    setBoolArrayValue(object, static_cast<Box*>(value)->getValue());
}

void BoolArrayAttributeDefinition::initFromClone(ModelObject* copy, ModelObject const* source, CloneInformation*,
                                              ModelObject const*) const {
    *getFieldPointer(copy) = *getFieldPointer(source);
}

void BoolArrayAttributeDefinition::readIntoObject(pindra::io::ObjectInput* input, ReadOptions*, ReadInfo*,
                                               pindra::io::TypeIdentifier* type, ModelObject* object) const {
    type->readAsBoolArray(input, *getFieldPointer(object));
}

void BoolArrayAttributeDefinition::writeValue(ModelObject const* object, WriteOptions*,
                                           pindra::io::ObjectOutput* output, WriteInfo*) const {
    output->writeBoolArray(getFieldPointer(object));
}

void BoolArrayAttributeDefinition::setBoolArrayValue(ModelObject*, std::vector<bool> const&) const {
    cannotBeChanged();
}

void BoolArrayAttributeDefinition::doSetBoolArrayValue(ModelObject*, std::vector<bool> const&) const {
    cannotBeChanged();
}

} // namespace pindra::core
