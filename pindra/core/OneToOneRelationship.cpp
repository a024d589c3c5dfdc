#include "pindra/core/OneToOneRelationship.h"

#include "pindra/core/ModelObject.h"

namespace pindra::core {

void OneToOneRelationship::init(ModelObject const* owner, OneToOneRelationshipDefinition const* definition) noexcept {
    setParent(const_cast<ModelObject*>(owner));
    mDefinition = const_cast<OneToOneRelationshipDefinition*>(definition);
    allocatedOnStack();
}

ModelObject* OneToOneRelationship::getValue() const {
    return static_cast<ModelObject*>(mDefinition->getValue(getParent()));
}

void OneToOneRelationship::doSetValue(ModelObject* value) const {
    mDefinition->doSetValue(getParent(), value);
}

} // namespace pindra::core
