#include "src/main/model-cpp/component/RootGenericModule.h"

#include "model-gen/mavro_core/InportConnectionBase.h"
#include "src/main/cpp/NodeManager.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/PortList.h"
#include "src/main/cpp/port/PortType.h"
#include "src/main/model-cpp/component/AbstractAtomNode.h"
#include "src/main/model-cpp/component/Atom.h"
#include "src/main/model-cpp/component/Component.h"
#include "src/main/model-cpp/component/ComponentSettings.h"
#include "src/main/model-cpp/component/EngineObjectNode.h"
#include "src/main/model-cpp/component/GenericModuleNodeVoiceMask.h"
#include "src/main/model-cpp/component/RootGenericModuleNode.h"
#include "src/main/model-cpp/device/NativeDevice.h"
#include "src/main/model-cpp/device/PluginDevice.h"
#include "src/main/model-cpp/device/PluginDeviceContents.h"
#include "src/main/model-cpp/device/PluginRootGenericModule.h"

#include <algorithm>
#include <vector>

namespace mvr::core {

RootGenericModule::~RootGenericModule() = default;

void RootGenericModule::doAddComponentToExecute(Component* component, uint64_t index) {
    RootGenericModuleBase::doAddComponentToExecute(component, index);
    if (component == nullptr)
        return;
    component->sendPolyphonySettingsToNode();
    NodeManager* manager = nodeManager();
    if (manager == nullptr)
        return;
    // The list names components whose nodes their own parents built: none is created here.
    if (hasNode() && component->hasNode())
        manager->queueAddChildNode(getNode(), COMPONENTS_TO_EXECUTE, component->getNode(), index);
    else
        noteListChangeWithoutNode();
}

void RootGenericModule::doRemoveComponentToExecute(Component* component, uint64_t index, bool deleted) {
    // The record names the index the list takes the component from, so that the node's list stays the same.
    uint64_t const at = index < getComponentToExecuteCount() && getComponentToExecuteAt(index) == component
                            ? index
                            : getComponentToExecuteIndex(component);
    NodeManager* manager = nodeManager();
    if (manager != nullptr && component != nullptr && at < getComponentToExecuteCount()) {
        if (hasNode() && component->hasNode())
            manager->queueRemoveChildNode(getNode(), COMPONENTS_TO_EXECUTE, component->getNode(), at);
        else
            noteListChangeWithoutNode();
    }
    RootGenericModuleBase::doRemoveComponentToExecute(component, index, deleted);
}

void RootGenericModule::doClearComponentsToExecute() {
    if (NodeManager* manager = nodeManager()) {
        if (hasNode())
            manager->queueClearChildNodes(getNode(), COMPONENTS_TO_EXECUTE);
        else
            noteListChangeWithoutNode();
    }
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

void RootGenericModule::doWakeUp() {
    sendMessage(WAKE_UP_MESSAGE, nullptr);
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
    // More voices need more converters: one stock for all the components' new processors.
    sendConverterStock();
}

namespace {

// A component's ports as its node will have them once the messages sent so far are applied: an atom's
// come from the model (its node takes them from the processors the model sends); any other node fixes
// its ports when it is built, so reading them here races with nothing.
struct PlannedPorts {
    static constexpr engine::PortType NO_PORT = 30;
    engine::PortList in;
    engine::PortList out;
    int oversampling = 0;
    ComponentNode const* node = nullptr;

    engine::PortType inType(size_t i) const {
        return node != nullptr ? node->getInPortType(unsigned(i)) : i < in.size() ? in[i] : NO_PORT;
    }
    engine::PortType outType(size_t i) const {
        return node != nullptr ? node->getOutPortType(unsigned(i)) : i < out.size() ? out[i] : NO_PORT;
    }
};

bool planPorts(Component const* component, PlannedPorts& ports) {
    if (component == nullptr || !component->hasNode())
        return false;
    if (auto const* atom = dynamic_cast<Atom const*>(component)) {
        if (!atom->shouldCreateProcessors())
            return false;
        ports.in = atom->getInportList();
        ports.out = atom->getOutportList();
        ports.oversampling = atom->getOversamplingOrdinal();
        return true;
    }
    ports.node = dynamic_cast<ComponentNode const*>(component->getNode());
    // An atom node's ports follow the processors the audio thread installs: not read from here.
    if (ports.node == nullptr || dynamic_cast<AbstractAtomNode const*>(ports.node) != nullptr)
        return false;
    ports.oversampling = ports.node->getOversampling();
    return true;
}

} // namespace

engine::Arguments* RootGenericModule::makeConverterStockArguments() const {
    auto const* node = hasNode() ? dynamic_cast<RootGenericModuleNode const*>(getNode()) : nullptr;
    if (node == nullptr)
        return nullptr;
    std::vector<RootGenericModuleNode::ConverterShape> shapes;
    for (uint64_t i = 0; i < getComponentToExecuteCount(); ++i) {
        Component const* target = getComponentToExecuteAt(i);
        ComponentSettings const* settings = target != nullptr ? target->getSettings() : nullptr;
        PlannedPorts targetPorts;
        if (settings == nullptr || !planPorts(target, targetPorts))
            continue;
        for (uint64_t input = 0; input < settings->getInportConnectionCount(); ++input) {
            InportConnectionBase const* connection = settings->getInportConnectionAt(input);
            PlannedPorts sourcePorts;
            if (connection == nullptr || !planPorts(connection->getProcessableSourceComponent(), sourcePorts))
                continue;
            engine::PortType const from = sourcePorts.outType(size_t(connection->getEngineOutportIndex()));
            engine::PortType const to = targetPorts.inType(size_t(input));
            if (to == PlannedPorts::NO_PORT || from == PlannedPorts::NO_PORT ||
                (sourcePorts.oversampling == targetPorts.oversampling && engine::isCompatible(from, to)))
                continue;
            shapes.push_back(
                {sourcePorts.oversampling, targetPorts.oversampling, from, to, connection->getHighQuality()});
        }
    }
    if (shapes.empty())
        return nullptr;
    // Each voice of a polyphonic connection has a converter of its own.
    int const voices = std::max(1, getEffectiveVoices());
    return (new engine::Arguments())->addOwnedPointer(node->makeConverterStock(shapes, voices));
}

void RootGenericModule::invalidateConnections() {
    sendMessage(UPDATE_CONNECTIONS_MESSAGE, makeConverterStockArguments());
}

void RootGenericModule::sendConverterStock() {
    if (engine::Arguments* stock = makeConverterStockArguments())
        sendMessage(UPDATE_CONNECTIONS_MESSAGE, stock);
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
