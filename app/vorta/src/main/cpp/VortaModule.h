// The model module "vorta": the DSP language's component properties. A process-wide singleton owned by
// the model it was registered in; built on the main thread at start-up and read without locks afterwards.
#pragma once

#include "pindra/core/ModuleDefinition.h"

namespace pindra::core {
class Model;
} // namespace pindra::core

namespace vorta {

// Depends on the model's core module. Its four property classes ("vorta_bool_property" 3368,
// "vorta_integer_property" 3366, "vorta_float_property" 3365, "vorta_property" 3367) join the module
// with their class definitions; until then it holds no classes.
class VortaModule : public pindra::core::ModuleDefinition {
public:
    // Registers this module once; later calls do nothing (the model argument is then not looked at).
    static void registerModule(pindra::core::Model* model);
    // Null before registration and after destruction.
    static VortaModule* getInstance() { return sInstance; }
    static bool hasBeenRegistered() { return sInstance != nullptr; }

    VortaModule();
    ~VortaModule() override;

    // The dependencies, then the three definition phases over every class in registration order.
    void init();

private:
    static VortaModule* sInstance;
};

} // namespace vorta
