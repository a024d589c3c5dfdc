/*
 * Builds a named 64-bit integer property: create() gives the model class and an initialiser to
 * newModelObject, and the initialiser sets the name through the base's init method before it sets
 * the value.
 */
#include "app/vorta/src/main/cpp/model/VortaIntegerProperty.h"

#include "app/vorta/src/main/cpp/model/NewModelObject.h"
#include "model-gen/vorta/VortaIntegerPropertyClass.h"

namespace vorta {

VortaIntegerProperty::VortaIntegerProperty() = default;

VortaIntegerProperty::~VortaIntegerProperty() = default;

base::core::SmartPtr<VortaIntegerProperty> VortaIntegerProperty::create(base::core::String const& name, int64_t value) {
    return newModelObject<VortaIntegerProperty>(
        VortaIntegerPropertyClass::getInstance(),
        [&](VortaIntegerProperty& property) { property.initVortaIntegerProperty(name, value); });
}

void VortaIntegerProperty::initVortaIntegerProperty(base::core::String const& name, int64_t value) {
    initVortaProperty(name);
    setValue(value);
}

} // namespace vorta
