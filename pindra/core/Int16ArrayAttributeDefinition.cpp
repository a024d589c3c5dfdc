#include "pindra/core/Int16ArrayAttributeDefinition.h"

#include "pindra/core/ValueType.h"
#include "base/core/Vector.h"
#include "pindra/io/ObjectOutput.h"
#include "pindra/io/TypeIdentifier.h"

namespace pindra::core {

namespace {

using Box = base::core::Vector<int16_t>;

} // namespace

pindra::io::TypeIdentifier* Int16ArrayAttributeDefinition::getTypeIdentifier() const {
    return &pindra::io::gInt16Array;
}

Type* Int16ArrayAttributeDefinition::getType() const {
    return ValueType::getInt16ArrayValueType();
}

base::core::Object* Int16ArrayAttributeDefinition::getValue(ModelObject const* object) const {
    return new Box(*getFieldPointer(object));
}

void Int16ArrayAttributeDefinition::setValue(ModelObject* object, base::core::Object* value) const {
    setInt16ArrayValue(object, static_cast<Box*>(value)->getValue());
}

void Int16ArrayAttributeDefinition::initFromClone(ModelObject* copy, ModelObject const* source, CloneInformation*,
                                              ModelObject const*) const {
    *getFieldPointer(copy) = *getFieldPointer(source);
}

void Int16ArrayAttributeDefinition::readIntoObject(pindra::io::ObjectInput* input, ReadOptions*, ReadInfo*,
                                               pindra::io::TypeIdentifier* type, ModelObject* object) const {
    type->readAsInt16Array(input, *getFieldPointer(object));
}

void Int16ArrayAttributeDefinition::writeValue(ModelObject const* object, WriteOptions*,
                                           pindra::io::ObjectOutput* output, WriteInfo*) const {
    output->writeInt16Array(getFieldPointer(object));
}

void Int16ArrayAttributeDefinition::setInt16ArrayValue(ModelObject*, std::vector<int16_t> const&) const {
    cannotBeChanged();
}

void Int16ArrayAttributeDefinition::doSetInt16ArrayValue(ModelObject*, std::vector<int16_t> const&) const {
    cannotBeChanged();
}

} // namespace pindra::core
