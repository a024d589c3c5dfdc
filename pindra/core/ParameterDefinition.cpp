/*
 * Finds a parameter's module through its operation, and answers null while no operation is set.
 */
#include "pindra/core/ParameterDefinition.h"

#include "pindra/core/OperationDefinition.h"

namespace pindra::core {

ModuleDefinition* ParameterDefinition::getModuleDefinition() const {
    return mOperationDefinition ? mOperationDefinition->getModuleDefinition() : nullptr;
}

} // namespace pindra::core
