/*
 * Supplies the node of a group module, a new GroupModuleNode for each call.
 */
#include "src/main/model-cpp/component/GroupModule.h"

#include "src/main/model-cpp/component/GenericModuleNode.h"

namespace mvr::core {

GroupModule::~GroupModule() = default;

EngineObjectNode* GroupModule::doCreateNode() {
    return new GroupModuleNode(this);
}

} // namespace mvr::core
