#include "pindra/core/DoubleArrayAttributeDefinition.h"

#include "pindra/core/ValueType.h"
#include "base/core/Vector.h"
#include "pindra/io/ObjectOutput.h"
#include "pindra/io/TypeIdentifier.h"

namespace pindra::core {

namespace {

using Box = base::core::Vector<double>;

} // namespace

pindra::io::TypeIdentifier* DoubleArrayAttributeDefinition::getTypeIdentifier() const {
    return &pindra::io::gDoubleArray;
}

Type* DoubleArrayAttributeDefinition::getType() const {
    return ValueType::getDoubleArrayValueType();
}

base::core::Object* DoubleArrayAttributeDefinition::getValue(ModelObject const* object) const {
    return new Box(*getFieldPointer(object));
}

void DoubleArrayAttributeDefinition::setValue(ModelObject* object, base::core::Object* value) const {
    setDoubleArrayValue(object, static_cast<Box*>(value)->getValue());
}

void DoubleArrayAttributeDefinition::initFromClone(ModelObject* copy, ModelObject const* source, CloneInformation*,
                                              ModelObject const*) const {
    *getFieldPointer(copy) = *getFieldPointer(source);
}

void DoubleArrayAttributeDefinition::readIntoObject(pindra::io::ObjectInput* input, ReadOptions*, ReadInfo*,
                                               pindra::io::TypeIdentifier* type, ModelObject* object) const {
    type->readAsDoubleArray(input, *getFieldPointer(object));
}

void DoubleArrayAttributeDefinition::writeValue(ModelObject const* object, WriteOptions*,
                                           pindra::io::ObjectOutput* output, WriteInfo*) const {
    output->writeDoubleArray(getFieldPointer(object));
}

void DoubleArrayAttributeDefinition::setDoubleArrayValue(ModelObject*, std::vector<double> const&) const {
    cannotBeChanged();
}

void DoubleArrayAttributeDefinition::doSetDoubleArrayValue(ModelObject*, std::vector<double> const&) const {
    cannotBeChanged();
}

} // namespace pindra::core
