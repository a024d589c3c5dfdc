#include "pindra/core/OneToOneRelationship.h"

#include "pindra/core/ModelObject.h"
#include "pindra/core/ModelPath.h"

namespace pindra::core {

void OneToOneRelationship::init(ModelObject const* owner, OneToOneRelationshipDefinition const* definition) noexcept {
    setParent(const_cast<ModelObject*>(owner));
    mDefinition = const_cast<OneToOneRelationshipDefinition*>(definition);
    // The owner is being made: nothing else can reach this value yet.
    takeReferenceWhileUnshared();
}

base::core::SmartPtr<ModelPath> OneToOneRelationship::getPath() const {
    base::core::SmartPtr<ModelPath> objectPath = getParent()->getPath();
    if (!objectPath)
        return nullptr;
    return base::core::SmartPtr<ModelPath>(new OneToOneRelationshipPath(objectPath.get(), mDefinition));
}

base::core::SmartPtr<ModelPath> OneToOneRelationship::getPath(ModelObject const* relativeTo) const {
    base::core::SmartPtr<ModelPath> objectPath = getParent()->getPath(relativeTo);
    if (!objectPath)
        return nullptr;
    return base::core::SmartPtr<ModelPath>(new OneToOneRelationshipPath(objectPath.get(), mDefinition));
}

ModelObject* OneToOneRelationship::getValue() const {
    return static_cast<ModelObject*>(mDefinition->getValue(getParent()));
}

void OneToOneRelationship::doSetValue(ModelObject* value) const {
    mDefinition->doSetValue(getParent(), value);
}

} // namespace pindra::core
