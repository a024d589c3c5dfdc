// An on/off property.
#pragma once

#include "model-gen/vorta/VortaBoolPropertyBase.h"

namespace vorta {

class VortaBoolProperty : public VortaBoolPropertyBase {
public:
    VortaBoolProperty();
    ~VortaBoolProperty() override;

    // A new property with this name and value, every other member at its default.
    static base::core::SmartPtr<VortaBoolProperty> create(base::core::String const& name, bool value);

    void initVortaBoolProperty(base::core::String const& name, bool value);
};

} // namespace vorta
