#include "app/vorta/src/main/cpp/model/VortaBoolProperty.h"

#include "app/vorta/src/main/cpp/model/NewModelObject.h"
#include "model-gen/vorta/VortaBoolPropertyClass.h"

namespace vorta {

VortaBoolProperty::VortaBoolProperty() = default;

VortaBoolProperty::~VortaBoolProperty() = default;

base::core::SmartPtr<VortaBoolProperty> VortaBoolProperty::create(base::core::String const& name, bool value) {
    return newModelObject<VortaBoolProperty>(VortaBoolPropertyClass::getInstance(), [&](VortaBoolProperty& property) {
        property.initVortaBoolProperty(name, value);
    });
}

void VortaBoolProperty::initVortaBoolProperty(base::core::String const& name, bool value) {
    initVortaProperty(name);
    setValue(value);
}

} // namespace vorta
