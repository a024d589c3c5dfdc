// A reference to a panel by its id. The engine only reads, holds and writes it like any model object.
#pragma once

#include "model-gen/vorta_cache/VortaPanelReferenceBase.h"

namespace vorta_cache {

class VortaPanelReference : public VortaPanelReferenceBase {
public:
    VortaPanelReference();
    ~VortaPanelReference() override;

    static base::core::SmartPtr<VortaPanelReference> create(base::core::String const& panelId);

    void initVortaPanelReference(base::core::String const& panelId);
};

} // namespace vorta_cache
