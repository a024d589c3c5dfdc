#include "pindra/core/Int64ArrayAttributeDefinition.h"

#include "pindra/core/ValueType.h"
#include "base/core/Vector.h"
#include "pindra/io/ObjectOutput.h"
#include "pindra/io/TypeIdentifier.h"

namespace pindra::core {

namespace {

using Box = base::core::Vector<int64_t>;

} // namespace

pindra::io::TypeIdentifier* Int64ArrayAttributeDefinition::getTypeIdentifier() const {
    return &pindra::io::gInt64Array;
}

Type* Int64ArrayAttributeDefinition::getType() const {
    return ValueType::getInt64ArrayValueType();
}

base::core::Object* Int64ArrayAttributeDefinition::getValue(ModelObject const* object) const {
    return new Box(*getFieldPointer(object));
}

void Int64ArrayAttributeDefinition::setValue(ModelObject* object, base::core::Object* value) const {
    setInt64ArrayValue(object, static_cast<Box*>(value)->getValue());
}

void Int64ArrayAttributeDefinition::initFromClone(ModelObject* copy, ModelObject const* source, CloneInformation*,
                                              ModelObject const*) const {
    *getFieldPointer(copy) = *getFieldPointer(source);
}

void Int64ArrayAttributeDefinition::readIntoObject(pindra::io::ObjectInput* input, ReadOptions*, ReadInfo*,
                                               pindra::io::TypeIdentifier* type, ModelObject* object) const {
    type->readAsInt64Array(input, *getFieldPointer(object));
}

void Int64ArrayAttributeDefinition::writeValue(ModelObject const* object, WriteOptions*,
                                           pindra::io::ObjectOutput* output, WriteInfo*) const {
    output->writeInt64Array(getFieldPointer(object));
}

void Int64ArrayAttributeDefinition::setInt64ArrayValue(ModelObject*, std::vector<int64_t> const&) const {
    cannotBeChanged();
}

void Int64ArrayAttributeDefinition::doSetInt64ArrayValue(ModelObject*, std::vector<int64_t> const&) const {
    cannotBeChanged();
}

} // namespace pindra::core
