#include "app/vorta/src/main/cpp/model/VortaFloatProperty.h"

#include "app/vorta/src/main/cpp/model/NewModelObject.h"
#include "model-gen/vorta/VortaFloatPropertyClass.h"

namespace vorta {

VortaFloatProperty::VortaFloatProperty() = default;

VortaFloatProperty::~VortaFloatProperty() = default;

base::core::SmartPtr<VortaFloatProperty> VortaFloatProperty::create(base::core::String const& name, double value) {
    return newModelObject<VortaFloatProperty>(
        VortaFloatPropertyClass::getInstance(),
        [&](VortaFloatProperty& property) { property.initVortaFloatProperty(name, value); });
}

void VortaFloatProperty::initVortaFloatProperty(base::core::String const& name, double value) {
    initVortaProperty(name);
    // Stored as given: the setter's comparison would keep the old value for a NaN.
    VortaFloatPropertyClass::getInstance()->getValueAttributeDefinition()->initValue(this, value);
}

} // namespace vorta
