// The nodes of the processing-delay placeholders. Inport 0 carries the signal, which outport 0 forwards
// unchanged through a proxy (audio for the audio node, note events for the note node); inport 1 carries
// latency events (integer value events). In every chunk in which the latency source holds an event, the
// node reports the last event's value, when it lies in 0 to 65535, to its component as message 0 (int32)
// through the node manager's node-to-model ring. Without a latency source no process function runs.
// Built on the object-manager thread; audio thread afterwards.
#pragma once

#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/model-cpp/component/ComponentNode.h"

namespace mvr::common_atoms {

class ProcessingDelayPlaceholderComponentNode : public mvr::core::ComponentNode {
public:
    static constexpr unsigned int LATENCY_MESSAGE = 0;
    static constexpr engine::PortType LATENCY_PORT_TYPE = 13;
    static constexpr int32_t MAX_REPORTED_LATENCY = 65535;

    explicit ProcessingDelayPlaceholderComponentNode(mvr::core::EngineObject const* component);

    unsigned int getNumInPorts() const override { return 2; }
    unsigned int getNumOutPorts() const override { return 1; }
    engine::PortType getInPortType(unsigned int index) const override;
    engine::PortType getOutPortType(unsigned int index) const override;
    void connectInport(unsigned int port, engine::Outport const* outport) override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;

    engine::Outport const* getLatencySource() const { return mLatencySource; }
    void processf(engine::Context const* context);

protected:
    // The type of inport 0 and outport 0.
    virtual engine::PortType signalPortType() const { return NO_PORT_TYPE; }
    virtual void connectSignal(engine::Outport const* /*outport*/) {}

private:
    engine::EventOutport const* mLatencySource = nullptr;
};

class AudioProcessingDelayPlaceholderComponentNode final : public ProcessingDelayPlaceholderComponentNode {
public:
    explicit AudioProcessingDelayPlaceholderComponentNode(mvr::core::EngineObject const* component);
    engine::Outport* getOutport(unsigned int port) override { return port == 0 ? &mProxy : nullptr; }

protected:
    engine::PortType signalPortType() const override { return 1; }
    void connectSignal(engine::Outport const* outport) override;

private:
    engine::ProxyAudioOutport mProxy;
};

class NoteProcessingDelayPlaceholderComponentNode final : public ProcessingDelayPlaceholderComponentNode {
public:
    explicit NoteProcessingDelayPlaceholderComponentNode(mvr::core::EngineObject const* component);
    engine::Outport* getOutport(unsigned int port) override { return port == 0 ? &mProxy : nullptr; }

protected:
    engine::PortType signalPortType() const override { return 12; }
    void connectSignal(engine::Outport const* outport) override;

private:
    engine::ProxyEventOutport mProxy;
};

} // namespace mvr::common_atoms
