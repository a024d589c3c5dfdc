/*
 * Gives attributes their fallback behaviour: whether one is required follows from two flags, while
 * observing it or setting it untyped ends in an illegal-state failure that names the attribute.
 */
#include "pindra/core/AttributeDefinition.h"

#include "base/core/Assert.h"
#include "base/core/StringBuilder.h"

namespace pindra::core {

bool AttributeDefinition::isRequired() const {
    // A transient attribute without a default is still not required, because the first test
    // already fails.
    return !isTransient() && !hasADefaultValue();
}

void AttributeDefinition::addListener(ModelObject*, pindra::values::ValueChangedListener*) const {
    QUENDA_ILLEGAL_STATE(base::core::StringBuilder("attribute ") + getName() + " is not observable");
}

void AttributeDefinition::removeListener(ModelObject*, pindra::values::ValueChangedListener*) const {
    QUENDA_ILLEGAL_STATE(base::core::StringBuilder("attribute ") + getName() + " is not observable");
}

void AttributeDefinition::setValue(ModelObject*, base::core::Object*) const {
    cannotBeChanged();
}

void AttributeDefinition::cannotBeChanged() const {
    QUENDA_ILLEGAL_STATE(base::core::StringBuilder("The value of the ") + getName() + " attribute cannot be changed");
}

} // namespace pindra::core
