#pragma once

#include "base/core/Object.h"
#include "base/core/String.h"

#include <vector>

namespace pindra::core {

class Definition;
class ModuleDefinition;

// Resolves a definition name as a module sees it: a qualified name ("module.name") in the whole model;
// a plain name in the module itself, else in its dependencies, transitively, where it must be unique.
// Reads only the finished module graph: any thread.
class ModelUtilities {
public:
    ModelUtilities() = delete;

    // Null for an unknown or ambiguous name. The module owns the result.
    static Definition* getAvailableDefinition(base::core::String const& name, ModuleDefinition const* module);
    // Appends the definitions of that name that the module makes available: its own, or else those of
    // its dependencies, depth first in dependency order. A definition already in `found` (reached
    // through another dependency path) is not appended again.
    static void addAvailableDefinitions(base::core::String const& name, ModuleDefinition const* module,
                                        std::vector<base::core::SmartPtr<Definition>>& found);
};

} // namespace pindra::core
