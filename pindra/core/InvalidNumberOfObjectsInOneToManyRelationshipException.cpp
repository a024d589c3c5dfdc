#include "pindra/core/InvalidNumberOfObjectsInOneToManyRelationshipException.h"

#include "base/core/StringBuilder.h"
#include "pindra/core/ClassDefinition.h"
#include "pindra/core/OneToManyRelationshipDefinition.h"

namespace pindra::core {

namespace {

base::core::String invalidNumberMessage(OneToManyRelationshipDefinition const* definition, int32_t numObjects) {
    base::core::StringBuilder text("Invalid number of objects (");
    text + numObjects + ") found in one to many relationship " + definition->getName() + " in class ";
    if (ClassDefinition const* classDefinition = definition->getClassDefinition())
        text + classDefinition->getFullName();
    text + ".";
    return base::core::String(text);
}

} // namespace

InvalidNumberOfObjectsInOneToManyRelationshipException::InvalidNumberOfObjectsInOneToManyRelationshipException(
    OneToManyRelationshipDefinition const* definition, int32_t numObjects)
    : SerializationException(invalidNumberMessage(definition, numObjects), nullptr),
      mDefinition(const_cast<OneToManyRelationshipDefinition*>(definition)), mNumObjects(numObjects) {}

} // namespace pindra::core
