/*
 * Holds one row per inport connection, saying which node and outport feed that input, and answers
 * queries by input number. The constructor copies the rows from the model; afterwards onMessage
 * edits the same table from the settings' messages. Inserting or removing shifts the rows behind,
 * so an index is right only if the earlier messages have been applied. The argument positions must
 * match those packed by ComponentSettings.
 */
#include "src/main/model-cpp/component/ComponentSettingsNode.h"

#include "model-gen/mavro_core/InportConnectionBase.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/component/Component.h"
#include "src/main/model-cpp/component/ComponentNode.h"
#include "src/main/model-cpp/component/ComponentSettings.h"

namespace mvr::core {

ComponentSettingsNode::ComponentSettingsNode(ComponentSettings const* settings)
    : EngineObjectNode(settings), mEffectivelyPolyphonic(settings->getIsEffectivelyPolyphonic()) {
    uint64_t const count = settings->getInportConnectionCount();
    // With 3 connections there is room for at least 19, so the next 16 insertions need no larger
    // table.
    mConnections.reserve(size_t(count) + RESERVED_CONNECTIONS);
    for (uint64_t i = 0; i < count; ++i) {
        InportConnectionBase const* connection = settings->getInportConnectionAt(i);
        Component const* source = connection->getProcessableSourceComponent();
        // An input without a source node still gets a row, with a null source, so row numbers keep
        // matching input numbers.
        mConnections.push_back({source ? dynamic_cast<ComponentNode*>(source->getNode()) : nullptr,
                                connection->getEngineOutportIndex(), connection->getHighQuality(),
                                connection->getUnconnectedValue()});
    }
}

ComponentSettingsNode::~ComponentSettingsNode() = default;

ComponentNode* ComponentSettingsNode::getConnectedFromComponent(size_t input) const {
    // An input past the table reads as unconnected.
    return input < mConnections.size() ? mConnections[input].source : nullptr;
}

int32_t ComponentSettingsNode::getConnectedFromComponentPort(size_t input) const {
    return input < mConnections.size() ? mConnections[input].sourceOutport : 0;
}

bool ComponentSettingsNode::isConnectionHiqhQuality(size_t input) const {
    // A missing row answers false, although a default-built row has high quality set.
    return input < mConnections.size() && mConnections[input].highQuality;
}

double ComponentSettingsNode::getUnconnectedDoubleValue(size_t input) const {
    return input < mConnections.size() ? mConnections[input].unconnectedValue : 0.0;
}

// --- Audio thread ---

ComponentSettingsNode::InportConnection ComponentSettingsNode::entryFrom(engine::Arguments const* arguments) {
    // Reads arguments 1 to 4 unchecked; callers first make sure there are at least five.
    return {static_cast<ComponentNode*>(arguments->getPointer(1)), arguments->getInt(2), arguments->getBool(3),
            arguments->getDouble(4)};
}

void ComponentSettingsNode::insert(engine::Arguments const* arguments) {
    if (arguments->getCount() >= 6 && arguments->getPointer(5) != nullptr) {
        // A larger table made on the object-manager thread: the entries move over, the old table goes back.
        auto* larger = static_cast<TableBlock*>(arguments->getPointer(5));
        // The rows fit in the room already reserved, so nothing is allocated. After the swap the
        // block carries the old table and must not be touched once retired.
        larger->table.assign(mConnections.begin(), mConnections.end());
        mConnections.swap(larger->table);
        NodeManager::retire(larger);
    }
    // An index past the end appends: with 4 rows, index 9 inserts at 4. A negative index becomes a
    // huge size_t and appends too.
    size_t const index = size_t(arguments->getInt(0));
    mConnections.insert(mConnections.begin() +
                            std::ptrdiff_t(index < mConnections.size() ? index : mConnections.size()),
                        entryFrom(arguments));
}

void ComponentSettingsNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    // Messages with too few arguments or an unknown number change nothing.
    switch (message) {
    case INSERT_CONNECTION_MESSAGE:
        if (arguments != nullptr && arguments->getCount() >= 5)
            insert(arguments);
        break;
    case REMOVE_CONNECTION_MESSAGE:
        // The cast to size_t makes a negative index fail the bound check as well.
        if (arguments != nullptr && arguments->getCount() >= 1 && size_t(arguments->getInt(0)) < mConnections.size())
            mConnections.erase(mConnections.begin() + arguments->getInt(0));
        break;
    case CLEAR_CONNECTIONS_MESSAGE:
        mConnections.clear();
        break;
    case REPLACE_CONNECTION_MESSAGE:
        // A connection that is not in the list arrives with the list's length: no row to replace.
        if (arguments != nullptr && arguments->getCount() >= 5 && size_t(arguments->getInt(0)) < mConnections.size())
            mConnections[size_t(arguments->getInt(0))] = entryFrom(arguments);
        break;
    case SET_EFFECTIVELY_POLYPHONIC_MESSAGE:
        if (arguments != nullptr && arguments->getCount() >= 1)
            mEffectivelyPolyphonic = arguments->getBool(0);
        break;
    default:
        break;
    }
}

} // namespace mvr::core
