// The node of a component: anything with ports that takes part in polyphony (tracks, devices, modules,
// atoms, the document). On top of an engine object's node it carries what parents and the modular root
// module ask of every component: port counts and types, per-voice port access, the voice count, the
// prerequisites for parallel passes, and a set of hooks that do nothing here.
//
// Built and initialised on the object-manager thread (the voice count comes straight from the model
// there); afterwards audio thread only, or a worker of the "audio" pool while a parallel pass runs it.
// The voice count then changes only through message 0x10000000. Owns its settings node.
#pragma once

#include "src/main/cpp/port/PortType.h"
#include "src/main/model-cpp/component/EngineObjectNode.h"
#include "src/main/model-cpp/routing/PartNodes.h"

#include <cstdint>

namespace engine {
class Outport;
} // namespace engine

namespace mvr::core {

class Component;
class ComponentNodeWithChildren;
class GenericModuleNodeVoiceMask;

class ComponentNode : public EngineObjectNode {
public:
    // The one message a component node understands by itself: one int32, the new voice count.
    static constexpr unsigned int SET_VOICE_COUNT_MESSAGE = 0x10000000;
    // Bit 1 of the flags: the node must keep its modular root awake.
    static constexpr uint8_t PREVENTS_SLEEPING_FLAG = 0x02;
    // The port type answered by a node without ports: a code that names no port type.
    static constexpr engine::PortType NO_PORT_TYPE = 29;

    explicit ComponentNode(EngineObject const* object);
    ~ComponentNode() override;

    virtual void initPolyphony();
    // The voice is ignored here: getOutport(port).
    virtual engine::Outport* getVoiceOutport(unsigned int port, unsigned int voice);
    virtual void connectVoiceInport(unsigned int port, unsigned int voice, engine::Outport const* outport);
    virtual bool areInputsPolyphonic() const { return false; }
    virtual bool areOutputsPolyphonic() const { return false; }
    virtual unsigned int getNumInPorts() const { return 0; }
    virtual unsigned int getNumOutPorts() const { return 0; }
    virtual engine::PortType getInPortType(unsigned int /*index*/) const { return NO_PORT_TYPE; }
    virtual engine::PortType getOutPortType(unsigned int /*index*/) const { return NO_PORT_TYPE; }
    virtual void setNumVoices(int count) { mVoiceCount = count; }
    // The enclosing root module queued a rebuild of its connections.
    virtual void onQueueUpdateConnections() {}
    virtual bool isModule() { return false; }
    // The node as a node with children, null for other components (see asComponentNode).
    virtual ComponentNodeWithChildren* asNodeWithChildren() { return nullptr; }
    ComponentNode* asComponentNode() override { return this; }
    // The nodes whose output this one reads and which must therefore have run before it in a parallel
    // pass; count receives their number. Nothing here (count 0, null). The array stays the node's.
    virtual ComponentNode** getPrerequisites(int& count) const;
    // input 0 is the audio input, 1 the note input.
    virtual void setInputHasRelevantData(int /*input*/, bool /*hasData*/) {}
    // Nodes that hold buffers or delay lines empty them.
    virtual void clearBuffers() {}

    void init() override;
    // Keeps the node of the model's settings object.
    void afterInit() override;
    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    engine::Outport* getOutport(unsigned int port) override;
    void connectInport(unsigned int port, engine::Outport const* outport) override;

    // Set by the root module node that adopts this component; not owned.
    void setVoiceMaskPointer(GenericModuleNodeVoiceMask* mask) { mVoiceMask = mask; }
    GenericModuleNodeVoiceMask* getVoiceMaskPointer() const { return mVoiceMask; }
    // The settings node's effectively-polyphonic flag; false without a settings node.
    bool shouldBeEffectivelyPolyphonic() const;

    int getNumVoices() const { return mVoiceCount; }
    int getOversampling() const { return mOversampling; }
    uint8_t getFlags() const { return mFlags; }
    bool preventsSleeping() const { return (mFlags & PREVENTS_SLEEPING_FLAG) != 0; }
    EngineObjectNode* getSettingsNode() const { return mSettingsNode.get(); }
    // The model component, read only while the node is being built.
    Component const* getComponent() const;

protected:
    void setOversampling(int oversampling) { mOversampling = oversampling; }
    void setPreventsSleeping(bool prevents) {
        mFlags = prevents ? uint8_t(mFlags | PREVENTS_SLEEPING_FLAG) : uint8_t(mFlags & ~PREVENTS_SLEEPING_FLAG);
    }

private:
    // Power of two by which the node runs faster than the engine (0: the engine's rate).
    int32_t mOversampling = 0;
    uint8_t mFlags = 0;
    int32_t mVoiceCount = 1;
    GenericModuleNodeVoiceMask* mVoiceMask = nullptr;
    // The settings' node: built here, or the settings' own node, taken from them while held here.
    HeldPartNode<EngineObjectNode> mSettingsNode;
};

} // namespace mvr::core
