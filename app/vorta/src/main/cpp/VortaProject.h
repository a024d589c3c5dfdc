// The DSP language's project: the one model that the language's code reads its model objects with.
// Set up on the main thread at start-up, before the client and object-manager threads start; read
// without locks afterwards.
#pragma once

#include "base/core/Object.h"

namespace pindra::core {
class Model;
} // namespace pindra::core

namespace vorta {

class VortaProject {
public:
    // Makes `model` the project model (releasing the one before, if any) and registers "vorta",
    // "vorta_cache" and "vorta_test" into it, in that order; a module that exists already is kept.
    static void init(pindra::core::Model* model);
    // The project model; null before init.
    static pindra::core::Model* getModel() { return sModel.get(); }

private:
    static base::core::SmartPtr<pindra::core::Model> sModel;
};

} // namespace vorta
