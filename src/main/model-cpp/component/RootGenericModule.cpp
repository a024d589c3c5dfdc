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
#include <atomic>
#include <iostream>
#include <mutex>
#include <vector>

namespace mvr::core {

namespace {

// The modules alive, for the idle tick's report. Never destroyed: a module may outlive static destruction.
std::mutex& modulesLock() {
    static auto* lock = new std::mutex;
    return *lock;
}
std::vector<RootGenericModule*>& liveModules() {
    static auto* modules = new std::vector<RootGenericModule*>;
    return *modules;
}

} // namespace

RootGenericModule::RootGenericModule() {
    std::lock_guard<std::mutex> const guard(modulesLock());
    liveModules().push_back(this);
}

RootGenericModule::~RootGenericModule() {
    std::lock_guard<std::mutex> const guard(modulesLock());
    std::vector<RootGenericModule*>& modules = liveModules();
    modules.erase(std::remove(modules.begin(), modules.end(), this), modules.end());
}

void RootGenericModule::doAddComponentToExecute(Component* component, uint64_t index) {
    RootGenericModuleBase::doAddComponentToExecute(component, index);
    if (component == nullptr)
        return;
    component->sendPolyphonySettingsToNode();
    NodeManager* manager = nodeManager();
    if (manager == nullptr)
        return;
    // The list names components whose nodes their own parents built: none is created here. The stock
    // goes first, so that the node has the converters (and room in its lists) when the add is applied.
    if (hasNode() && component->hasNode()) {
        if (engine::Arguments* stock = makeConverterStockArguments(component))
            sendMessage(UPDATE_CONNECTIONS_MESSAGE, stock);
        manager->queueAddChildNode(getNode(), COMPONENTS_TO_EXECUTE, component->getNode(), index);
    } else {
        noteListChangeWithoutNode();
    }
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
    Component const* component = nullptr;
    ComponentNode const* node = nullptr;

    engine::PortType inType(size_t i) const {
        return node != nullptr ? node->getInPortType(unsigned(i)) : i < in.size() ? in[i] : NO_PORT;
    }
    engine::PortType outType(size_t i) const {
        if (component != nullptr && node != nullptr)
            return component->getPlannedOutPortType(unsigned(i), *node);
        return i < out.size() ? out[i] : NO_PORT;
    }
};

bool planPorts(Component const* component, PlannedPorts& ports) {
    if (component == nullptr || !component->hasNode())
        return false;
    // An atom's ports are its model's, whether its node takes them from processors or builds them.
    if (auto const* atom = dynamic_cast<Atom const*>(component)) {
        ports.in = atom->getInportList();
        ports.out = atom->getOutportList();
        ports.oversampling = atom->getOversamplingOrdinal();
        return true;
    }
    ports.component = component;
    ports.node = dynamic_cast<ComponentNode const*>(component->getNode());
    // An atom node's ports follow the processors the audio thread installs: not read from here.
    if (ports.node == nullptr || dynamic_cast<AbstractAtomNode const*>(ports.node) != nullptr)
        return false;
    ports.oversampling = ports.node->getOversampling();
    return true;
}

} // namespace

engine::Arguments* RootGenericModule::makeConverterStockArguments(Component const* only) const {
    auto const* node = hasNode() ? dynamic_cast<RootGenericModuleNode const*>(getNode()) : nullptr;
    if (node == nullptr)
        return nullptr;
    std::vector<RootGenericModuleNode::ConverterShape> shapes;
    size_t converters = 0;
    for (uint64_t i = 0; i < getComponentToExecuteCount(); ++i) {
        Component const* target = getComponentToExecuteAt(i);
        ComponentSettings const* settings = target != nullptr ? target->getSettings() : nullptr;
        PlannedPorts targetPorts;
        if (settings == nullptr || !planPorts(target, targetPorts))
            continue;
        for (uint64_t input = 0; input < settings->getInportConnectionCount(); ++input) {
            InportConnectionBase const* connection = settings->getInportConnectionAt(input);
            Component const* source = connection != nullptr ? connection->getProcessableSourceComponent() : nullptr;
            PlannedPorts sourcePorts;
            if (!planPorts(source, sourcePorts))
                continue;
            engine::PortType const from = sourcePorts.outType(size_t(connection->getEngineOutportIndex()));
            engine::PortType const to = targetPorts.inType(size_t(input));
            if (to == PlannedPorts::NO_PORT || from == PlannedPorts::NO_PORT ||
                (sourcePorts.oversampling == targetPorts.oversampling && engine::isCompatible(from, to)))
                continue;
            ++converters;
            if (only == nullptr || only == target || only == source)
                shapes.push_back(
                    {sourcePorts.oversampling, targetPorts.oversampling, from, to, connection->getHighQuality()});
        }
    }
    // Each voice of a polyphonic connection has a converter of its own, and each converter a function
    // beside the components' own: lists longer than the node reserves come with the stock, with room to
    // spare so that the next additions fit.
    int const voices = std::max(1, getEffectiveVoices());
    size_t const functions = size_t(getComponentToExecuteCount()) + converters * size_t(voices);
    size_t const room = functions > RootGenericModuleNode::RESERVED_FUNCTIONS ? functions + functions / 2 : 0;
    if (shapes.empty() && room == 0)
        return nullptr;
    return (new engine::Arguments())->addOwnedPointer(node->makeConverterStock(shapes, voices, room));
}

void RootGenericModule::sendConverterStockFor(Component const* component) {
    // A node still being built wires itself in afterInit, where converters may be made.
    auto const* node = hasNode() ? dynamic_cast<RootGenericModuleNode const*>(getNode()) : nullptr;
    if (component == nullptr || node == nullptr || !node->hasWiredItself())
        return;
    engine::Arguments* arguments = makeConverterStockArguments(component);
    auto const* stock = arguments != nullptr
                            ? static_cast<RootGenericModuleNode::ConverterStock const*>(arguments->getPointer(0))
                            : nullptr;
    // Lists alone are no reason for a rewire: the next stock brings them.
    if (stock == nullptr || stock->converters.empty()) {
        delete arguments;
        return;
    }
    sendMessage(UPDATE_CONNECTIONS_MESSAGE, arguments);
}

void RootGenericModule::reportRealtimeMisses() {
    reportRealtimeMisses(std::cerr);
}

void RootGenericModule::reportRealtimeMisses(std::ostream& out) {
    {
        std::lock_guard<std::mutex> const guard(modulesLock());
        for (RootGenericModule* module : liveModules()) {
            auto const* node =
                module->hasNode() ? dynamic_cast<RootGenericModuleNode const*>(module->getNode()) : nullptr;
            uint64_t const misses = node != nullptr ? node->getConverterStockMisses() : 0;
            if (misses == 0 || module->mMissesReported)
                continue;
            module->mMissesReported = true;
            pindra::core::ClassDefinition const* definition = module->getDefinition();
            std::string const name = definition != nullptr ? definition->getFullName().getStdString() : "module";
            out << "Real-time: converter stock misses " << misses << " in module " << name << " "
                << module->getManagedObjectId() << ": outport converters were made on the audio thread\n";
        }
    }
    static std::atomic<bool> poolMissesReported{false};
    long const poolMisses = engine::Arguments::getPoolMissCount();
    if (poolMisses > 0 && !poolMissesReported.exchange(true)) {
        out << "Real-time: argument pool misses " << poolMisses << ": message arguments were taken from the heap\n";
    }
    out.flush();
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
