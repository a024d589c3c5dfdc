/*
 * Renders a holder as text and compares holders by definition and parent, so the current value
 * plays no part in equality.
 */
#include "pindra/core/Attribute.h"

#include "base/core/StringBuilder.h"

namespace pindra::core {

base::core::String Attribute::asString() const {
    base::core::SmartPtr<base::core::Object> value(getValue());
    base::core::StringBuilder text(getClassName());
    text + "[value=" + value.get() + "]";
    return base::core::String(text);
}

bool Attribute::equals(base::core::Object const* other) const {
    // A null or an object of another type casts to null and compares unequal.
    auto const* attribute = dynamic_cast<Attribute const*>(other);
    return attribute && attribute->getDefinition() == getDefinition() && attribute->getParent() == getParent();
}

} // namespace pindra::core
