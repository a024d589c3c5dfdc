// A named property of a compiled DSP-language component; the float, integer and bool kinds derive from
// it. Kept unchanged as part of its compiler cache entry.
#pragma once

#include "model-gen/vorta/VortaPropertyBase.h"

namespace vorta {

class VortaProperty : public VortaPropertyBase {
public:
    VortaProperty();
    ~VortaProperty() override;

    void initVortaProperty(base::core::String const& name);
};

} // namespace vorta
