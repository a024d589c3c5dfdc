#include "pindra/core/FloatArrayAttributeDefinition.h"

#include "pindra/core/ValueType.h"
#include "base/core/Vector.h"
#include "pindra/io/ObjectOutput.h"
#include "pindra/io/TypeIdentifier.h"

namespace pindra::core {

namespace {

using Box = base::core::Vector<float>;

} // namespace

pindra::io::TypeIdentifier* FloatArrayAttributeDefinition::getTypeIdentifier() const {
    return &pindra::io::gFloatArray;
}

Type* FloatArrayAttributeDefinition::getType() const {
    return ValueType::getFloatArrayValueType();
}

base::core::Object* FloatArrayAttributeDefinition::getValue(ModelObject const* object) const {
    return new Box(*getFieldPointer(object));
}

void FloatArrayAttributeDefinition::setValue(ModelObject* object, base::core::Object* value) const {
    setFloatArrayValue(object, static_cast<Box*>(value)->getValue());
}

void FloatArrayAttributeDefinition::initFromClone(ModelObject* copy, ModelObject const* source, CloneInformation*,
                                              ModelObject const*) const {
    *getFieldPointer(copy) = *getFieldPointer(source);
}

void FloatArrayAttributeDefinition::readIntoObject(pindra::io::ObjectInput* input, ReadOptions*, ReadInfo*,
                                               pindra::io::TypeIdentifier* type, ModelObject* object) const {
    type->readAsFloatArray(input, *getFieldPointer(object));
}

void FloatArrayAttributeDefinition::writeValue(ModelObject const* object, WriteOptions*,
                                           pindra::io::ObjectOutput* output, WriteInfo*) const {
    output->writeFloatArray(getFieldPointer(object));
}

void FloatArrayAttributeDefinition::setFloatArrayValue(ModelObject*, std::vector<float> const&) const {
    cannotBeChanged();
}

void FloatArrayAttributeDefinition::doSetFloatArrayValue(ModelObject*, std::vector<float> const&) const {
    cannotBeChanged();
}

} // namespace pindra::core
