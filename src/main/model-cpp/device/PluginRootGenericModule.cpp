#include "src/main/model-cpp/device/PluginRootGenericModule.h"

#include "src/main/model-cpp/device/PluginRootGenericModuleNode.h"

namespace mvr::core {

PluginRootGenericModule::~PluginRootGenericModule() = default;

EngineObjectNode* PluginRootGenericModule::doCreateNode() {
    return new PluginRootGenericModuleNode(this);
}

} // namespace mvr::core
