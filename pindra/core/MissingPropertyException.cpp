#include "pindra/core/MissingPropertyException.h"

#include "base/core/StringBuilder.h"
#include "pindra/core/ClassDefinition.h"
#include "pindra/core/PropertyDefinition.h"

namespace pindra::core {

namespace {

base::core::String missingMessage(PropertyDefinition const* definition) {
    base::core::StringBuilder text("Required property ");
    text + definition->getName() + " in class ";
    if (ClassDefinition const* classDefinition = definition->getClassDefinition())
        text + classDefinition->getFullName();
    text + " not found.";
    return base::core::String(text);
}

} // namespace

MissingPropertyException::MissingPropertyException(PropertyDefinition const* definition)
    : SerializationException(missingMessage(definition), nullptr),
      mDefinition(const_cast<PropertyDefinition*>(definition)) {}

MissingPropertyException::MissingPropertyException(MissingPropertyException const& other) = default;

MissingPropertyException::~MissingPropertyException() = default;

PropertyDefinition* MissingPropertyException::getMissingProperties() const {
    return mDefinition.get();
}

} // namespace pindra::core
