// A 64-bit integer property with optional bounds ("has_min", "has_max").
#pragma once

#include "model-gen/vorta/VortaIntegerPropertyBase.h"

#include <cstdint>

namespace vorta {

class VortaIntegerProperty : public VortaIntegerPropertyBase {
public:
    VortaIntegerProperty();
    ~VortaIntegerProperty() override;

    // A new property with this name and value, every other member at its default.
    static base::core::SmartPtr<VortaIntegerProperty> create(base::core::String const& name, int64_t value);

    void initVortaIntegerProperty(base::core::String const& name, int64_t value);
};

} // namespace vorta
