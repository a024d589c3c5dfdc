#include "app/vorta/src/main/cpp/VortaTestModule.h"

#include "app/vorta/src/main/cpp/VortaCacheModule.h"
#include "app/vorta/src/main/cpp/VortaModule.h"
#include "pindra/core/Model.h"

namespace vorta_test {

VortaTestModule* VortaTestModule::sInstance = nullptr;

void VortaTestModule::registerModule(pindra::core::Model* model) {
    if (sInstance)
        return;
    vorta::VortaModule::registerModule(model);
    vorta_cache::VortaCacheModule::registerModule(model);
    base::core::SmartPtr<VortaTestModule> module(new VortaTestModule);
    model->registerModule(module.get());
    module->init();
}

VortaTestModule::VortaTestModule() : ModuleDefinition(base::core::String("vorta_test")) {
    sInstance = this;
}

VortaTestModule::~VortaTestModule() {
    sInstance = nullptr;
}

void VortaTestModule::init() {
    addDependency(vorta::VortaModule::getInstance());
    addDependency(vorta_cache::VortaCacheModule::getInstance());
}

} // namespace vorta_test
