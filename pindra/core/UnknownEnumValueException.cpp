#include "pindra/core/UnknownEnumValueException.h"

#include "pindra/core/EnumAttributeDefinition.h"

namespace pindra::core {

UnknownEnumValueException::UnknownEnumValueException(EnumAttributeDefinition const* definition, int32_t id)
    : PropertyException(definition, base::core::String("Unknown enum value"), nullptr), mId(id) {}

} // namespace pindra::core
