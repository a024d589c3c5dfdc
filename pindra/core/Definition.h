// The common root of every definition of the run-time model description: classes, members,
// enumerations, parameters and modules.
//
// Definitions, modules and the model are built on the main thread at start-up, before any other thread
// reads them, and never change afterwards; from then on any thread reads them without a lock.
#pragma once

#include "base/core/Object.h"
#include "base/core/String.h"

namespace pindra::core {

class Model;
class ModuleDefinition;

class Definition : public base::core::Object {
public:
    explicit Definition(base::core::String const& name) : mName(name) {}

    virtual base::core::String getName() const { return mName; }
    virtual ModuleDefinition* getModuleDefinition() const = 0;
    // The model of the module; null while the definition belongs to no registered module.
    virtual Model* getModel() const;

private:
    base::core::String const mName;
};

} // namespace pindra::core
