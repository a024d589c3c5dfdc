/*
 * Serves an attribute whose value is a whole byte vector, working on the field that
 * getFieldPointer hands out. Reading, writing, cloning and the default go straight to that field
 * and bypass the setters. The generic setValue passes the boxed vector to setByteArrayValue, which
 * refuses here unless it is overridden.
 */
#include "pindra/core/ByteArrayAttributeDefinition.h"

#include "base/core/Vector.h"
#include "pindra/core/ValueType.h"
#include "pindra/io/ObjectOutput.h"
#include "pindra/io/TypeIdentifier.h"

namespace pindra::core {

namespace {

using Box = base::core::Vector<unsigned char>;

} // namespace

pindra::io::TypeIdentifier* ByteArrayAttributeDefinition::getTypeIdentifier() const {
    return &pindra::io::gByteArray;
}

Type* ByteArrayAttributeDefinition::getType() const {
    return ValueType::getByteArrayValueType();
}

base::core::Object* ByteArrayAttributeDefinition::getValue(ModelObject const* object) const {
    return new Box(*getFieldPointer(object));
}

void ByteArrayAttributeDefinition::setValue(ModelObject* object, base::core::Object* value) const {
    // The cast is unchecked, so value must be a non-null Box.
    setByteArrayValue(object, static_cast<Box*>(value)->getValue());
}

bool ByteArrayAttributeDefinition::isAtDefaultValue(ModelObject const* object) const {
    // The flag tells an empty default from none: an empty field is at its default if an empty
    // array was declared, but not if nothing was.
    return mHasDefault && *getFieldPointer(object) == mDefault;
}

void ByteArrayAttributeDefinition::initWithDefaultInitialValue(ModelObject* object) const {
    if (mHasDefault)
        *getFieldPointer(object) = mDefault;
}

// The assignment replaces whatever the copy's field held, and the two objects share no elements
// afterwards.
void ByteArrayAttributeDefinition::initFromClone(ModelObject* copy, ModelObject const* source, CloneInformation*,
                                                 ModelObject const*) const {
    *getFieldPointer(copy) = *getFieldPointer(source);
}

void ByteArrayAttributeDefinition::readIntoObject(pindra::io::ObjectInput* input, ReadOptions*, ReadInfo*,
                                                  pindra::io::TypeIdentifier* type, ModelObject* object) const {
    type->readAsByteArray(input, *getFieldPointer(object));
}

void ByteArrayAttributeDefinition::writeValue(ModelObject const* object, WriteOptions*,
                                              pindra::io::ObjectOutput* output, WriteInfo*) const {
    output->writeByteArray(getFieldPointer(object));
}

void ByteArrayAttributeDefinition::setByteArrayValue(ModelObject*, std::vector<unsigned char> const&) const {
    cannotBeChanged();
}

void ByteArrayAttributeDefinition::doSetByteArrayValue(ModelObject*, std::vector<unsigned char> const&) const {
    cannotBeChanged();
}

} // namespace pindra::core
