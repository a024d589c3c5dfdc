#include "pindra/core/Int32ArrayAttributeDefinition.h"

#include "pindra/core/ValueType.h"
#include "base/core/Vector.h"
#include "pindra/io/ObjectOutput.h"
#include "pindra/io/TypeIdentifier.h"

namespace pindra::core {

namespace {

using Box = base::core::Vector<int32_t>;

} // namespace

pindra::io::TypeIdentifier* Int32ArrayAttributeDefinition::getTypeIdentifier() const {
    return &pindra::io::gInt32Array;
}

Type* Int32ArrayAttributeDefinition::getType() const {
    return ValueType::getInt32ArrayValueType();
}

base::core::Object* Int32ArrayAttributeDefinition::getValue(ModelObject const* object) const {
    return new Box(*getFieldPointer(object));
}

void Int32ArrayAttributeDefinition::setValue(ModelObject* object, base::core::Object* value) const {
    setInt32ArrayValue(object, static_cast<Box*>(value)->getValue());
}

void Int32ArrayAttributeDefinition::initFromClone(ModelObject* copy, ModelObject const* source, CloneInformation*,
                                              ModelObject const*) const {
    *getFieldPointer(copy) = *getFieldPointer(source);
}

void Int32ArrayAttributeDefinition::readIntoObject(pindra::io::ObjectInput* input, ReadOptions*, ReadInfo*,
                                               pindra::io::TypeIdentifier* type, ModelObject* object) const {
    type->readAsInt32Array(input, *getFieldPointer(object));
}

void Int32ArrayAttributeDefinition::writeValue(ModelObject const* object, WriteOptions*,
                                           pindra::io::ObjectOutput* output, WriteInfo*) const {
    output->writeInt32Array(getFieldPointer(object));
}

void Int32ArrayAttributeDefinition::setInt32ArrayValue(ModelObject*, std::vector<int32_t> const&) const {
    cannotBeChanged();
}

void Int32ArrayAttributeDefinition::doSetInt32ArrayValue(ModelObject*, std::vector<int32_t> const&) const {
    cannotBeChanged();
}

} // namespace pindra::core
