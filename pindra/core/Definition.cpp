#include "pindra/core/Definition.h"

#include "pindra/core/ModuleDefinition.h"

namespace pindra::core {

Model* Definition::getModel() const {
    ModuleDefinition* module = getModuleDefinition();
    return module ? module->getModel() : nullptr;
}

} // namespace pindra::core
