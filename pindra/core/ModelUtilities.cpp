#include "pindra/core/ModelUtilities.h"

#include "pindra/core/Definition.h"
#include "pindra/core/Model.h"
#include "pindra/core/ModuleDefinition.h"

#include <algorithm>

namespace pindra::core {

Definition* ModelUtilities::getAvailableDefinition(base::core::String const& name, ModuleDefinition const* module) {
    if (name.contains(base::core::String("."))) {
        Model* model = module->getModel();
        return model ? model->getDefinition(name) : nullptr;
    }
    if (Definition* own = module->getDefinition(name))
        return own;
    std::vector<base::core::SmartPtr<Definition>> found;
    for (auto const& dependency : module->getDependencies())
        addAvailableDefinitions(name, dependency.get(), found);
    return found.size() == 1 ? found.front().get() : nullptr;
}

void ModelUtilities::addAvailableDefinitions(base::core::String const& name, ModuleDefinition const* module,
                                             std::vector<base::core::SmartPtr<Definition>>& found) {
    if (Definition* own = module->getDefinition(name)) {
        // Two dependencies that share a dependency offer the same definition, which is no ambiguity.
        if (std::find(found.begin(), found.end(), own) == found.end())
            found.push_back(own);
        return;
    }
    for (auto const& dependency : module->getDependencies())
        addAvailableDefinitions(name, dependency.get(), found);
}

} // namespace pindra::core
