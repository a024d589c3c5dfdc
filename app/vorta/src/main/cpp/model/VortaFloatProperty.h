// A real-valued property with optional bounds ("has_min", "has_max").
#pragma once

#include "model-gen/vorta/VortaFloatPropertyBase.h"

namespace vorta {

class VortaFloatProperty : public VortaFloatPropertyBase {
public:
    VortaFloatProperty();
    ~VortaFloatProperty() override;

    // A new property with this name and value, every other member at its default.
    static base::core::SmartPtr<VortaFloatProperty> create(base::core::String const& name, double value);

    void initVortaFloatProperty(base::core::String const& name, double value);
};

} // namespace vorta
