/*
 * Builds a panel reference: create() passes the class object and an initialiser to
 * vorta::newModelObject, qualified because this code lives in vorta_cache, and the initialiser
 * stores the panel id as the reference's one set member.
 */
#include "app/vorta/src/main/cpp/model/VortaPanelReference.h"

#include "app/vorta/src/main/cpp/model/NewModelObject.h"
#include "model-gen/vorta_cache/VortaPanelReferenceClass.h"

namespace vorta_cache {

VortaPanelReference::VortaPanelReference() = default;

VortaPanelReference::~VortaPanelReference() = default;

base::core::SmartPtr<VortaPanelReference> VortaPanelReference::create(base::core::String const& panelId) {
    return vorta::newModelObject<VortaPanelReference>(
        VortaPanelReferenceClass::getInstance(),
        [&](VortaPanelReference& reference) { reference.initVortaPanelReference(panelId); });
}

void VortaPanelReference::initVortaPanelReference(base::core::String const& panelId) {
    setPanelId(panelId);
}

} // namespace vorta_cache
