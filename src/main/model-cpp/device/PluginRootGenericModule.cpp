/*
 * Creates the root module's node and gives it the device type found through the module's parent.
 */
#include "src/main/model-cpp/device/PluginRootGenericModule.h"

#include "src/main/model-cpp/device/PluginDeviceContents.h"
#include "src/main/model-cpp/device/PluginRootGenericModuleNode.h"

namespace mvr::core {

PluginRootGenericModule::~PluginRootGenericModule() = default;

EngineObjectNode* PluginRootGenericModule::doCreateNode() {
    auto* node = new PluginRootGenericModuleNode(this);
    node->setDeviceType(getDeviceType());
    return node;
}

int32_t PluginRootGenericModule::getDeviceType() const {
    // The cast gives null for a missing parent as well as for one of another class.
    auto const* contents = dynamic_cast<PluginDeviceContents const*>(getParent());
    if (contents == nullptr || contents->getDeviceType() == nullptr)
        return 0;
    return contents->getDeviceType()->getId();
}

} // namespace mvr::core
