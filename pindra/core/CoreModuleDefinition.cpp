#include "pindra/core/CoreModuleDefinition.h"

namespace pindra::core {

CoreModuleDefinition::CoreModuleDefinition()
    : ModuleDefinition(MODULE_NAME), mObjectClassDefinition(new ObjectClassDefinition),
      mUniqueObjectClassDefinition(new UniqueObjectClassDefinition) {
    registerClass(mObjectClassDefinition.get());
    registerClass(mUniqueObjectClassDefinition.get());
    // The module runs the phases itself, class by class: "object" has no parent to wait for.
    for (ObjectClassDefinition* root : {mObjectClassDefinition.get(), static_cast<ObjectClassDefinition*>(
                                                                          mUniqueObjectClassDefinition.get())}) {
        root->initParentClass();
        root->addMembers();
        root->addInvariants();
    }
}

CoreModuleDefinition::~CoreModuleDefinition() = default;

} // namespace pindra::core
