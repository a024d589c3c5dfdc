// The model module "vorta_test": the DSP language's execution test recordings. A process-wide singleton
// owned by the model it was registered in; built on the main thread at start-up and read without locks
// afterwards.
#pragma once

#include "pindra/core/ModuleDefinition.h"

namespace pindra::core {
class Model;
} // namespace pindra::core

namespace vorta_test {

// Depends on "vorta" and "vorta_cache". Its classes ("execution_test_audio" 2426, "execution_test_case"
// 2429, "execution_test_event" 2430) join the module with their class definitions; until then it holds
// no classes.
class VortaTestModule : public pindra::core::ModuleDefinition {
public:
    // Registers "vorta" and "vorta_cache", then this module, once; later calls do nothing.
    static void registerModule(pindra::core::Model* model);
    // Null before registration and after destruction.
    static VortaTestModule* getInstance() { return sInstance; }
    static bool hasBeenRegistered() { return sInstance != nullptr; }

    VortaTestModule();
    ~VortaTestModule() override;

    // The dependencies, then the three definition phases over every class in registration order.
    void init();

private:
    static VortaTestModule* sInstance;
};

} // namespace vorta_test
