/*
 * Mirrors changes to a component's inputs and polyphony into the settings node as messages, so
 * that the node's table follows the model row by row. Adding, removing or clearing connections
 * first changes the model through the base class, then messages the node, then calls
 * invalidateConnections, which tells the nearest enclosing root module. Rows are addressed by
 * index, so the messages must be applied in the order of the changes. mPlannedNodeCapacity tracks
 * the room the node's table will have, so that a larger table can be allocated here before it is
 * needed there.
 */
#include "src/main/model-cpp/component/ComponentSettings.h"

#include "model-gen/mavro_core/InportConnectionBase.h"
#include "model-gen/mavro_core/RootGenericModuleBase.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/component/Atom.h"
#include "src/main/model-cpp/component/Component.h"
#include "src/main/model-cpp/component/ComponentNode.h"
#include "src/main/model-cpp/component/ComponentSettingsNode.h"
#include "src/main/model-cpp/component/RootGenericModule.h"

namespace mvr::core {

namespace {

// Message 0 to a root generic module: its connections are invalid.
constexpr unsigned int ROOT_CONNECTIONS_INVALID_MESSAGE = 0;

} // namespace

ComponentSettings::~ComponentSettings() = default;

EngineObjectNode* ComponentSettings::doCreateNode() {
    auto* node = new ComponentSettingsNode(this);
    // Read before the node receives messages; from here on the plan is updated on this side
    // without asking the node again.
    mPlannedNodeCapacity = node->getCapacity();
    return node;
}

Component* ComponentSettings::getComponent() const {
    return dynamic_cast<Component*>(getParent());
}

engine::Arguments* ComponentSettings::connectionArguments(uint64_t index,
                                                          InportConnectionBase const* connection) const {
    Component const* source = connection->getProcessableSourceComponent();
    // A missing source, or one without a component node, is sent as null. The receiver casts the
    // pointer back to ComponentNode unchecked, so no other kind of node may go in here.
    engine::EngineNode* sourceNode = source ? dynamic_cast<ComponentNode*>(source->getNode()) : nullptr;
    return engine::Arguments::createWithInt(int(index))
        ->addPointer(sourceNode)
        ->addInt(connection->getEngineOutportIndex())
        ->addBool(connection->getHighQuality())
        ->addDouble(connection->getUnconnectedValue());
}

void ComponentSettings::doAddInportConnection(InportConnectionBase* connection, uint64_t index) {
    ComponentSettingsBase::doAddInportConnection(connection, index);
    // Without a node there is nothing to mirror: one built later copies the connections in its
    // constructor.
    if (hasNode()) {
        engine::Arguments* arguments = connectionArguments(index, connection);
        // The node's table must not grow on the audio thread: past its room a larger one goes along.
        size_t const count = size_t(getInportConnectionCount());
        // The count already includes the new connection. With a plan of 19, the 20th connection
        // raises the plan to 40 and sends a table with that room as argument 5; the 21st to 40th
        // then need no other.
        if (count > mPlannedNodeCapacity) {
            mPlannedNodeCapacity = 2 * count;
            auto* larger = new ComponentSettingsNode::TableBlock;
            larger->table.reserve(mPlannedNodeCapacity);
            arguments->addOwnedPointer(larger);
        }
        sendMessage(ComponentSettingsNode::INSERT_CONNECTION_MESSAGE, arguments);
    }
    invalidateConnections(true);
}

void ComponentSettings::doRemoveInportConnection(InportConnectionBase* connection, uint64_t index, bool deleted) {
    ComponentSettingsBase::doRemoveInportConnection(connection, index, deleted);
    // Erasing or clearing rows leaves the table's capacity alone, so the plan is not lowered.
    sendMessage(ComponentSettingsNode::REMOVE_CONNECTION_MESSAGE, engine::Arguments::createWithInt(int(index)));
    invalidateConnections(true);
}

void ComponentSettings::doClearInportConnections() {
    ComponentSettingsBase::doClearInportConnections();
    sendMessage(ComponentSettingsNode::CLEAR_CONNECTIONS_MESSAGE, nullptr);
    invalidateConnections(true);
}

void ComponentSettings::inportConnectionChanged(InportConnectionBase* connection) {
    if (connection == nullptr)
        return;
    sendMessage(ComponentSettingsNode::REPLACE_CONNECTION_MESSAGE,
                connectionArguments(getInportConnectionIndex(connection), connection));
    // No row was added or removed, so an atom's processor specification is left as it is.
    invalidateConnections(false);
}

void ComponentSettings::doSetIsEffectivelyPolyphonic(bool isEffectivelyPolyphonic) {
    ComponentSettingsBase::doSetIsEffectivelyPolyphonic(isEffectivelyPolyphonic);
    // Settings that belong to no component only store the flag.
    if (Component* component = getComponent()) {
        component->onSetIsPolyphonic(isEffectivelyPolyphonic);
        component->sendPolyphonySettingsToNode();
    }
    sendMessage(ComponentSettingsNode::SET_EFFECTIVELY_POLYPHONIC_MESSAGE,
                engine::Arguments::createWithBool(isEffectivelyPolyphonic));
}

void ComponentSettings::invalidateConnections(bool updateSpecification) {
    Component* component = getComponent();
    if (updateSpecification) {
        if (auto* atom = dynamic_cast<Atom*>(component); atom != nullptr && atom->hasNode())
            atom->updateProcessorSpecification();
    }
    // The walk starts at the component itself, so a root module's own settings reach that module.
    // It ends at the nearest root; with no component or no root above it, nothing is sent.
    for (pindra::core::ModelObject* ancestor = component; ancestor != nullptr; ancestor = ancestor->getParent()) {
        if (auto* root = dynamic_cast<RootGenericModuleBase*>(ancestor)) {
            auto const* module = dynamic_cast<RootGenericModule const*>(root);
            // Only a RootGenericModule sends converter stock along; another kind of root gets the
            // bare message.
            root->sendMessage(ROOT_CONNECTIONS_INVALID_MESSAGE,
                              module != nullptr ? module->makeConverterStockArguments() : nullptr);
            return;
        }
    }
}

} // namespace mvr::core
