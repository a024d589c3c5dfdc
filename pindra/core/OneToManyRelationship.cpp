#include "pindra/core/OneToManyRelationship.h"

#include "pindra/core/ModelObject.h"

namespace pindra::core {

void OneToManyRelationship::init(ModelObject const* owner, OneToManyRelationshipDefinition const* definition) noexcept {
    setParent(const_cast<ModelObject*>(owner));
    mDefinition = const_cast<OneToManyRelationshipDefinition*>(definition);
    allocatedOnStack();
}

} // namespace pindra::core
