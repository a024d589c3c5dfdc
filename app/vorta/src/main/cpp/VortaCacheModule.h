// The model module "vorta_cache": the DSP language's compiler cache entry, its port descriptions and
// panel references. A process-wide singleton owned by the model it was registered in; built on the main
// thread at start-up and read without locks afterwards.
#pragma once

#include "pindra/core/ModuleDefinition.h"

namespace pindra::core {
class EnumDefinition;
class Model;
} // namespace pindra::core

namespace vorta_cache {

// Depends on "vorta". Holds the port kind enumeration "vorta_cache.port_kind" (2431). Its classes
// ("vorta_panel_reference" 3393, "vorta_compiler_cache_entry" 2427, "port_info" 2428) join the module
// with their class definitions; until then it holds the enumeration alone.
class VortaCacheModule : public pindra::core::ModuleDefinition {
public:
    static constexpr int32_t PORT_KIND_ENUM_ID = 2431;

    // Registers "vorta", then this module, once; later calls do nothing.
    static void registerModule(pindra::core::Model* model);
    // Null before registration and after destruction.
    static VortaCacheModule* getInstance() { return sInstance; }
    static bool hasBeenRegistered() { return sInstance != nullptr; }

    VortaCacheModule();
    ~VortaCacheModule() override;

    // The dependencies, then the three definition phases over every class in registration order.
    void init();

    pindra::core::EnumDefinition* getPortKindEnum() const { return mPortKindEnum.get(); }

private:
    static VortaCacheModule* sInstance;

    base::core::SmartPtr<pindra::core::EnumDefinition> mPortKindEnum;
};

} // namespace vorta_cache
