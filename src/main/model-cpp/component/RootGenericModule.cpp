#include "src/main/model-cpp/component/RootGenericModule.h"

#include "src/main/cpp/NodeManager.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/component/Component.h"
#include "src/main/model-cpp/component/EngineObjectNode.h"
#include "src/main/model-cpp/component/GenericModuleNodeVoiceMask.h"
#include "src/main/model-cpp/component/RootGenericModuleNode.h"
#include "src/main/model-cpp/device/NativeDevice.h"
#include "src/main/model-cpp/device/PluginDevice.h"
#include "src/main/model-cpp/device/PluginDeviceContents.h"
#include "src/main/model-cpp/device/PluginRootGenericModule.h"

namespace mvr::core {

RootGenericModule::~RootGenericModule() = default;

void RootGenericModule::doAddComponentToExecute(Component* component, uint64_t index) {
    RootGenericModuleBase::doAddComponentToExecute(component, index);
    if (component == nullptr)
        return;
    component->sendPolyphonySettingsToNode();
    NodeManager* manager = hasNode() ? nodeManager() : nullptr;
    if (manager != nullptr && component->hasNode())
        manager->queueAddChildNode(getNode(), COMPONENTS_TO_EXECUTE, component->getNode(), index);
}

void RootGenericModule::doRemoveComponentToExecute(Component* component, uint64_t index, bool deleted) {
    NodeManager* manager = hasNode() ? nodeManager() : nullptr;
    // The record names the index the list takes the component from, so that the node's list stays the same.
    uint64_t const at = getComponentToExecuteIndex(component);
    if (manager != nullptr && component != nullptr && at < getComponentToExecuteCount() && component->hasNode())
        manager->queueRemoveChildNode(getNode(), COMPONENTS_TO_EXECUTE, component->getNode(), at);
    RootGenericModuleBase::doRemoveComponentToExecute(component, index, deleted);
}

void RootGenericModule::doClearComponentsToExecute() {
    if (NodeManager* manager = hasNode() ? nodeManager() : nullptr)
        manager->queueClearChildNodes(getNode(), COMPONENTS_TO_EXECUTE);
    if (getComponentToExecuteCount() != 0)
        RootGenericModuleBase::doClearComponentsToExecute();
}

void RootGenericModule::aboutToRemoveDescendant(pindra::core::ModelObject* descendant, bool deleted) {
    RootGenericModuleBase::aboutToRemoveDescendant(descendant, deleted);
    if (!deleted)
        return;
    for (uint64_t i = getComponentToExecuteCount(); i-- > 0;) {
        Component* component = getComponentToExecuteAt(i);
        if (isAtOrBelow(component, descendant))
            doRemoveComponentToExecute(component, i, true);
    }
}

bool RootGenericModule::isAtOrBelow(pindra::core::ModelObject const* object, pindra::core::ModelObject const* root) {
    for (; object != nullptr; object = object->getParent()) {
        if (object == root)
            return true;
    }
    return false;
}

void RootGenericModule::doSetSleepLevelThreshold(double decibels) {
    RootGenericModuleBase::doSetSleepLevelThreshold(decibels);
    sendMessage(SET_SLEEP_THRESHOLD_MESSAGE, engine::Arguments::createWithDouble(decibels));
}

void RootGenericModule::doSetSleepLevelTimeout(double seconds) {
    RootGenericModuleBase::doSetSleepLevelTimeout(seconds);
    sendMessage(SET_SLEEP_TIMEOUT_MESSAGE, engine::Arguments::createWithDouble(seconds));
}

void RootGenericModule::doSetProcessingStrategy(RootGenericModuleProcessingStrategy* strategy) {
    RootGenericModuleBase::doSetProcessingStrategy(strategy);
    RootGenericModuleProcessingStrategy const* value = getProcessingStrategy();
    sendMessage(SET_PROCESSING_STRATEGY_MESSAGE, engine::Arguments::createWithInt(value != nullptr ? value->get() : 0));
}

void RootGenericModule::sendPolyphonySettingsToNode() {
    int const voices = getEffeciveNumVoices();
    auto* node = hasNode() ? dynamic_cast<RootGenericModuleNode*>(getNode()) : nullptr;
    engine::Arguments* arguments = engine::Arguments::createWithInt(voices);
    if (node != nullptr)
        arguments->addOwnedPointer(new GenericModuleNodeVoiceMask(node, voices));
    sendMessage(ComponentNode::SET_VOICE_COUNT_MESSAGE, arguments);
}

void RootGenericModule::sendPolyphonySettingsToComponentNodes() {
    for (uint64_t i = 0; i < getComponentToExecuteCount(); ++i) {
        if (Component* component = getComponentToExecuteAt(i))
            component->sendPolyphonySettingsToNode();
    }
}

void RootGenericModule::invalidateConnections() {
    sendMessage(UPDATE_CONNECTIONS_MESSAGE, nullptr);
}

RootGenericModule* RootGenericModule::findRootForObject(pindra::core::ModelObject const* object) {
    return doFindRootForObject(object);
}

RootGenericModule* doFindRootForObject(pindra::core::ModelObject const* object) {
    if (object == nullptr)
        return nullptr;
    for (pindra::core::ModelObject* ancestor = object->getParent(); ancestor != nullptr;
         ancestor = ancestor->getParent()) {
        if (auto* root = dynamic_cast<RootGenericModule*>(ancestor))
            return root;
        // A native device's patch is its contents.
        if (auto* device = dynamic_cast<NativeDevice*>(ancestor))
            return dynamic_cast<RootGenericModule*>(device->getDeviceContents());
        // A plug-in device's patch is the root module of its plug-in contents.
        if (auto* device = dynamic_cast<PluginDevice*>(ancestor)) {
            auto* contents = dynamic_cast<PluginDeviceContents*>(device->getDeviceContents());
            return contents != nullptr ? contents->getPluginRootGenericModule() : nullptr;
        }
    }
    return nullptr;
}

} // namespace mvr::core
