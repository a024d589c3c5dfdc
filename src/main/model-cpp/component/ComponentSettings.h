// The settings of a component: what feeds each of its inputs (the inport connections, in input order)
// and whether it runs polyphonically. Every change is mirrored into the settings' node as a numbered
// message and then invalidates the wiring of the enclosing modular root module, which rewires at its
// next block. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/ComponentSettingsBase.h"

#include <cstddef>

namespace engine {
class Arguments;
} // namespace engine

namespace mvr::core {

class Component;

class ComponentSettings : public ComponentSettingsBase {
public:
    ComponentSettings() = default;
    ~ComponentSettings() override;

    EngineObjectNode* doCreateNode() override;

    void doAddInportConnection(InportConnectionBase* connection, uint64_t index) override;
    void doRemoveInportConnection(InportConnectionBase* connection, uint64_t index, bool deleted) override;
    void doClearInportConnections() override;
    void doSetIsEffectivelyPolyphonic(bool isEffectivelyPolyphonic) override;
    // "inport_connection_changed": the node's entry takes the connection's current values.
    void inportConnectionChanged(InportConnectionBase* connection) override;

    // Rebuilds an atom's processor specification when asked, then tells the enclosing root module that
    // its connections are invalid.
    void invalidateConnections(bool updateSpecification);
    // The component that owns these settings, or null.
    Component* getComponent() const;

private:
    // Message 0 or 3: index, source node, outport index, high quality, unconnected value.
    engine::Arguments* connectionArguments(uint64_t index, InportConnectionBase const* connection) const;

    // The room the node's entry list has once every queued message is applied (0: the node's own).
    size_t mPlannedNodeCapacity = 0;
};

} // namespace mvr::core
