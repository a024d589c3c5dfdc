// The engine side of a component's settings, owned by the component's node: the table of inport
// connections that the modular root module reads when it wires the component's inputs, and the
// effectively-polyphonic flag. Built on the object-manager thread from the model; afterwards changed
// only by the settings' messages, on the audio thread between chunks. The table never grows there: an
// insertion that needs more room brings a larger table made on the object-manager thread, and the old
// one goes back to the object-manager thread to be freed.
#pragma once

#include "src/main/cpp/NodeManager.h"
#include "src/main/model-cpp/component/EngineObjectNode.h"

#include <cstdint>
#include <vector>

namespace mvr::core {

class ComponentNode;
class ComponentSettings;

class ComponentSettingsNode : public EngineObjectNode {
public:
    struct InportConnection {
        ComponentNode* source = nullptr; // null: the input is unconnected
        int32_t sourceOutport = 0;
        bool highQuality = true;
        double unconnectedValue = 0.0;
    };
    using Table = std::vector<InportConnection>;
    // A larger table made on the object-manager thread; it returns there holding the old one.
    struct TableBlock final : RetiredBlock {
        Table table;
    };

    // Messages from ComponentSettings.
    static constexpr unsigned int INSERT_CONNECTION_MESSAGE = 0;
    static constexpr unsigned int REMOVE_CONNECTION_MESSAGE = 1;
    static constexpr unsigned int CLEAR_CONNECTIONS_MESSAGE = 2;
    static constexpr unsigned int REPLACE_CONNECTION_MESSAGE = 3;
    static constexpr unsigned int SET_EFFECTIVELY_POLYPHONIC_MESSAGE = 4;
    // The room made at construction beyond the connections the settings start with.
    static constexpr size_t RESERVED_CONNECTIONS = 16;

    explicit ComponentSettingsNode(ComponentSettings const* settings);
    ~ComponentSettingsNode() override;

    // The room the table has after construction (for the settings' planning).
    size_t getCapacity() const { return mConnections.capacity(); }

    void onMessage(unsigned int message, engine::Arguments const* arguments) override;

    size_t getNumInports() const { return mConnections.size(); }
    ComponentNode* getConnectedFromComponent(size_t input) const;
    int32_t getConnectedFromComponentPort(size_t input) const;
    // The name reads as it always has.
    bool isConnectionHiqhQuality(size_t input) const;
    double getUnconnectedDoubleValue(size_t input) const;
    bool isEffectivelyPolyphonic() const { return mEffectivelyPolyphonic; }

private:
    static InportConnection entryFrom(engine::Arguments const* arguments);
    void insert(engine::Arguments const* arguments);

    bool mEffectivelyPolyphonic = false;
    Table mConnections;
};

} // namespace mvr::core
