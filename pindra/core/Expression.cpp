/*
 * Turns expression nodes into text: asString collects the node's own one-argument prettyPrint in a
 * string stream, and the two-argument form can put parentheses around that same output.
 */
#include "pindra/core/Expression.h"

#include "base/core/Assert.h"
#include "base/core/Exception.h"
#include "base/core/StringBuilder.h"

namespace pindra::core {

base::core::String Expression::asString() const {
    base::core::SmartPtr<base::core::StringOutputStream> stream(new base::core::StringOutputStream);
    try {
        prettyPrint(stream.get());
    } catch (base::core::IOException const&) {
        // The stream only gathers a string, so an I/O failure here is treated as a fatal state.
        QUENDA_ILLEGAL_STATE("Exception should not be thrown");
    }
    return stream->getString();
}

void Expression::prettyPrint(base::core::OutputStream* stream, bool parenthesize) const {
    if (parenthesize)
        stream->writeString(base::core::String("("));
    prettyPrint(stream);
    if (parenthesize)
        stream->writeString(base::core::String(")"));
}

} // namespace pindra::core
