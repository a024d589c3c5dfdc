/*
 * Frames a property's value for output and passes invariant checks on to the object's member
 * holder. The begin and end calls must enclose writeValue, which subclasses supply.
 */
#include "pindra/core/PropertyDefinition.h"

#include "pindra/core/Member.h"
#include "pindra/io/ObjectOutput.h"

namespace pindra::core {

void PropertyDefinition::write(ModelObject const* object, WriteOptions* options, pindra::io::ObjectOutput* output,
                               WriteInfo* writeInfo) const {
    output->writePropertyBegin(getName(), getId());
    writeValue(object, options, output, writeInfo);
    output->writePropertyEnd();
}

void PropertyDefinition::checkInvariant(ModelObject const* object) const {
    base::core::SmartPtr<Member> member = getMember(object);
    // Without a holder there is nothing to check.
    if (member)
        member->checkInvariant();
}

} // namespace pindra::core
