#include "app/vorta/src/main/cpp/VortaCacheModule.h"

#include "app/vorta/src/main/cpp/VortaModule.h"
#include "model-gen/vorta_cache/PortKind.h"
#include "pindra/core/EnumDefinition.h"
#include "pindra/core/Model.h"

namespace vorta_cache {

VortaCacheModule* VortaCacheModule::sInstance = nullptr;

void VortaCacheModule::registerModule(pindra::core::Model* model) {
    if (sInstance)
        return;
    vorta::VortaModule::registerModule(model);
    base::core::SmartPtr<VortaCacheModule> module(new VortaCacheModule);
    model->registerModule(module.get());
    module->init();
}

VortaCacheModule::VortaCacheModule() : ModuleDefinition(base::core::String("vorta_cache")) {
    sInstance = this;
    try {
        mPortKindEnum = new pindra::core::EnumDefinition(base::core::String("port_kind"), PORT_KIND_ENUM_ID);
        mPortKindEnum->addValueDefinition(PortKind::AUDIO);
        mPortKindEnum->addValueDefinition(PortKind::EVENT);
        mPortKindEnum->addValueDefinition(PortKind::VALUE);
        registerEnum(mPortKindEnum.get());
    } catch (...) {
        mPortKindEnum = nullptr;
        sInstance = nullptr;
        throw;
    }
}

VortaCacheModule::~VortaCacheModule() {
    sInstance = nullptr;
}

void VortaCacheModule::init() {
    addDependency(vorta::VortaModule::getInstance());
}

} // namespace vorta_cache
