// The nodes of proxy port components: output 0 is a proxy outport that forwards whatever was connected
// to input 0 (the silent stereo port, or the empty event outport, when nothing is), so that the module
// around them can re-point its outputs without connecting anything while audio runs. Built on the
// object-manager thread; connected and reset by the enclosing root module on the audio thread.
#pragma once

#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/model-cpp/component/ComponentNode.h"

namespace mvr::core {

class AudioProxyPortComponentNode : public ComponentNode {
public:
    AudioProxyPortComponentNode(EngineObject const* component, engine::PortType portType);

    engine::Outport* getOutport(unsigned int port) override;
    void connectInport(unsigned int port, engine::Outport const* outport) override;
    void onQueueUpdateConnections() override;
    unsigned int getNumInPorts() const override { return 1; }
    unsigned int getNumOutPorts() const override { return 1; }
    engine::PortType getInPortType(unsigned int /*index*/) const override { return mPortType; }
    engine::PortType getOutPortType(unsigned int /*index*/) const override { return mPortType; }
    engine::PortType getPortType() const { return mPortType; }

private:
    engine::PortType const mPortType;
    engine::ProxyAudioOutport mOutport;
};

class NotesProxyPortComponentNode : public ComponentNode {
public:
    static constexpr engine::PortType NOTES = 12;
    static constexpr engine::PortType NOTE_TRIGGERS = 14;

    // The port type is the model port's (notes or note triggers); the node's ports carry notes.
    explicit NotesProxyPortComponentNode(EngineObject const* component, engine::PortType portType = NOTES);

    engine::Outport* getOutport(unsigned int port) override;
    void connectInport(unsigned int port, engine::Outport const* outport) override;
    void onQueueUpdateConnections() override;
    unsigned int getNumInPorts() const override { return 1; }
    unsigned int getNumOutPorts() const override { return 1; }
    engine::PortType getInPortType(unsigned int /*index*/) const override { return NOTES; }
    engine::PortType getOutPortType(unsigned int /*index*/) const override { return NOTES; }
    engine::PortType getPortType() const { return mPortType; }

private:
    engine::PortType const mPortType;
    engine::ProxyEventOutport mOutport;
};

// Seen from inside the module, an in-port proxy is a source: no inport, one outport of the stored port
// type; an out-port proxy is a sink: one inport of that type, no outport. Any index gets the same answer.
// (connectInport(0) and getOutport(0) serve both: the outside connects an in-port proxy's input, the
// module an out-port proxy's, and the outside reads what either forwards.)
class AudioProxyInPortComponentNode final : public AudioProxyPortComponentNode {
public:
    using AudioProxyPortComponentNode::AudioProxyPortComponentNode;
    unsigned int getNumInPorts() const override { return 0; }
    unsigned int getNumOutPorts() const override { return 1; }
    engine::PortType getInPortType(unsigned int /*index*/) const override { return NO_PORT_TYPE; }
    engine::PortType getOutPortType(unsigned int /*index*/) const override { return getPortType(); }
};

class AudioProxyOutPortComponentNode final : public AudioProxyPortComponentNode {
public:
    using AudioProxyPortComponentNode::AudioProxyPortComponentNode;
    unsigned int getNumInPorts() const override { return 1; }
    unsigned int getNumOutPorts() const override { return 0; }
    engine::PortType getInPortType(unsigned int /*index*/) const override { return getPortType(); }
    engine::PortType getOutPortType(unsigned int /*index*/) const override { return NO_PORT_TYPE; }
};

class NotesProxyInPortComponentNode final : public NotesProxyPortComponentNode {
public:
    using NotesProxyPortComponentNode::NotesProxyPortComponentNode;
    unsigned int getNumInPorts() const override { return 0; }
    unsigned int getNumOutPorts() const override { return 1; }
    engine::PortType getInPortType(unsigned int /*index*/) const override { return NO_PORT_TYPE; }
    engine::PortType getOutPortType(unsigned int /*index*/) const override { return getPortType(); }
};

class NotesProxyOutPortComponentNode final : public NotesProxyPortComponentNode {
public:
    using NotesProxyPortComponentNode::NotesProxyPortComponentNode;
    unsigned int getNumInPorts() const override { return 1; }
    unsigned int getNumOutPorts() const override { return 0; }
    engine::PortType getInPortType(unsigned int /*index*/) const override { return getPortType(); }
    engine::PortType getOutPortType(unsigned int /*index*/) const override { return NO_PORT_TYPE; }
};

} // namespace mvr::core
