#include "app/vorta/src/main/cpp/VortaProject.h"

#include "base/core/ProcessStart.h"
#include "model-gen/vorta/VortaModule.h"
#include "model-gen/vorta_cache/VortaCacheModule.h"
#include "model-gen/vorta_test/VortaTestModule.h"
#include "pindra/core/Model.h"

namespace vorta {

base::core::SmartPtr<pindra::core::Model> VortaProject::sModel QUENDA_AT_PROCESS_START_AFTER(25, 1);

void VortaProject::init(pindra::core::Model* model) {
    sModel = model;
    VortaModule::registerModule(model);
    vorta_cache::VortaCacheModule::registerModule(model);
    vorta_test::VortaTestModule::registerModule(model);
}

} // namespace vorta
