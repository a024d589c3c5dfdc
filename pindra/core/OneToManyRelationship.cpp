#include "pindra/core/OneToManyRelationship.h"

#include "base/core/Assert.h"
#include "pindra/core/ModelObject.h"

namespace pindra::core {

void OneToManyRelationship::init(ModelObject const* owner, OneToManyRelationshipDefinition const* definition) noexcept {
    setParent(const_cast<ModelObject*>(owner));
    mDefinition = const_cast<OneToManyRelationshipDefinition*>(definition);
    // The owner is being made: nothing else can reach this value yet.
    takeReferenceWhileUnshared();
}

void OneToManyRelationship::setValue(base::core::Object*) const {
    QUENDA_ILLEGAL_STATE("Cannot set value of a 1-many relationship");
}

void OneToManyRelationship::addListener(pindra::values::ValueChangedListener*) const {
    QUENDA_ILLEGAL_STATE("Cannot add value listener to 1-many relationship");
}

// "lister" is misspelled on purpose: it is the text of this message.
void OneToManyRelationship::removeListener(pindra::values::ValueChangedListener*) const {
    QUENDA_ILLEGAL_STATE("Cannot add or remove value lister from 1-many relationship");
}

} // namespace pindra::core
