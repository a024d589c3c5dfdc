/*
 * Implements an attribute whose value is a whole array of strings, kept in a field of the object
 * that getFieldPointer locates. Reading, writing and cloning work straight on that field, while
 * the generic getValue and setValue go through a boxed vector. Changes take a separate path:
 * setValue unboxes and calls setStringArrayValue, which here, like doSetStringArrayValue, ends in
 * cannotBeChanged.
 */
#include "pindra/core/StringArrayAttributeDefinition.h"

#include "pindra/core/ValueType.h"
#include "base/core/Vector.h"
#include "pindra/io/ObjectOutput.h"
#include "pindra/io/TypeIdentifier.h"

namespace pindra::core {

namespace {

using Box = base::core::Vector<base::core::String>;

} // namespace

pindra::io::TypeIdentifier* StringArrayAttributeDefinition::getTypeIdentifier() const {
    return &pindra::io::gStringArray;
}

Type* StringArrayAttributeDefinition::getType() const {
    return ValueType::getStringArrayValueType();
}

// The box gets its own copy of the field, so changing the box leaves the object as it was.
base::core::Object* StringArrayAttributeDefinition::getValue(ModelObject const* object) const {
    return new Box(*getFieldPointer(object));
}

// The cast is unchecked: value must be non-null and really be a Box.
void StringArrayAttributeDefinition::setValue(ModelObject* object, base::core::Object* value) const {
    setStringArrayValue(object, static_cast<Box*>(value)->getValue());
}

void StringArrayAttributeDefinition::initFromClone(ModelObject* copy, ModelObject const* source, CloneInformation*,
                                              ModelObject const*) const {
    *getFieldPointer(copy) = *getFieldPointer(source);
}

// Fills the field in place, with no temporary array and no length check.
void StringArrayAttributeDefinition::readIntoObject(pindra::io::ObjectInput* input, ReadOptions*, ReadInfo*,
                                               pindra::io::TypeIdentifier* type, ModelObject* object) const {
    type->readAsStringArray(input, *getFieldPointer(object));
}

void StringArrayAttributeDefinition::writeValue(ModelObject const* object, WriteOptions*,
                                           pindra::io::ObjectOutput* output, WriteInfo*) const {
    output->writeStringArray(getFieldPointer(object));
}

void StringArrayAttributeDefinition::setStringArrayValue(ModelObject*, std::vector<base::core::String> const&) const {
    cannotBeChanged();
}

void StringArrayAttributeDefinition::doSetStringArrayValue(ModelObject*, std::vector<base::core::String> const&) const {
    cannotBeChanged();
}

} // namespace pindra::core
