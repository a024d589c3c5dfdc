/*
 * Turns a class identifier into one line of text.
 */
#include "pindra/io/ClassIdentifier.h"

#include "base/core/StringBuilder.h"

namespace pindra::io {

base::core::String ClassIdentifier::asString() const {
    base::core::StringBuilder text("className = ");
    // The cast prints an id of 4294967295 as -1.
    text + mClassName + ", classID = " + static_cast<int32_t>(mClassID);
    return base::core::String(text);
}

} // namespace pindra::io
