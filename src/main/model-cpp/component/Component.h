// The model side of a component: an engine object with ports and a settings object that takes part in
// polyphony. It works out its effective voice count and hands it to its node as a message; the node reads
// the count from here only while it is being built. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/ComponentBase.h"
#include "src/main/cpp/port/PortType.h"

namespace mvr::core {

class ComponentNode;

class Component : public ComponentBase {
public:
    Component() = default;
    ~Component() override;

    // Atoms react to their polyphony switch; nothing here.
    virtual void onSetIsPolyphonic(bool /*isPolyphonic*/) {}
    // Message 0x10000000 with getEffeciveNumVoices() as an int32.
    virtual void sendPolyphonySettingsToNode();
    // A node made after its module planned its converters gets them now.
    void afterCreateNode(EngineObjectNode* node) override;
    // The type output index of node will have once the messages sent so far are applied, for the
    // module's converter plan: the node's own, for a node that fixes its ports when it is built.
    virtual engine::PortType getPlannedOutPortType(unsigned int index, ComponentNode const& node) const;

    // The settings' "is_effectively_polyphonic"; false without settings.
    bool isEffectivelyPolyphonic() const;
    // The voice count of the enclosing root module when the settings say effectively polyphonic, else 1.
    int getEffeciveNumVoices() const;
};

} // namespace mvr::core
