#include "app/vorta/src/main/cpp/VortaModule.h"

#include "pindra/core/CoreModuleDefinition.h"
#include "pindra/core/Model.h"

namespace vorta {

VortaModule* VortaModule::sInstance = nullptr;

void VortaModule::registerModule(pindra::core::Model* model) {
    if (sInstance)
        return;
    base::core::SmartPtr<VortaModule> module(new VortaModule);
    model->registerModule(module.get());
    module->init();
}

VortaModule::VortaModule() : ModuleDefinition(base::core::String("vorta")) {
    sInstance = this;
}

VortaModule::~VortaModule() {
    sInstance = nullptr;
}

void VortaModule::init() {
    addDependency(getModel()->getCoreModuleDefinition());
}

} // namespace vorta
