/*
 * Stores a property's name; the integer kind calls this before setting its value.
 */
#include "app/vorta/src/main/cpp/model/VortaProperty.h"

namespace vorta {

VortaProperty::VortaProperty() = default;

VortaProperty::~VortaProperty() = default;

void VortaProperty::initVortaProperty(base::core::String const& name) {
    setName(name);
}

} // namespace vorta
