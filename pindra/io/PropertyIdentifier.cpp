/*
 * Renders a property identifier as text: name "width" with id 7 gives "propertyName = width,
 * propertyID = 7".
 */
#include "pindra/io/PropertyIdentifier.h"

#include "base/core/StringBuilder.h"

namespace pindra::io {

base::core::String PropertyIdentifier::asString() const {
    base::core::StringBuilder text("propertyName = ");
    text + mName + ", propertyID = " + mId;
    return base::core::String(text);
}

} // namespace pindra::io
