/*
 * Forwards a signal by pointing a proxy outport at its source, so the signal itself costs no
 * processing. The process function exists only to watch the latency input and report its value.
 * The base class handles the latency port and leaves the signal port to connectSignal, which the
 * audio and note nodes implement for their own kind of outport.
 */
#include "src/main/model-cpp/atoms/frames-delays/ProcessingDelayPlaceholderComponentNode.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/include/engine/event/Events.h"

namespace mvr::common_atoms {

ProcessingDelayPlaceholderComponentNode::ProcessingDelayPlaceholderComponentNode(
    mvr::core::EngineObject const* component)
    : ComponentNode(component) {}

engine::PortType ProcessingDelayPlaceholderComponentNode::getInPortType(unsigned int index) const {
    if (index == 0)
        return signalPortType();
    return index == 1 ? LATENCY_PORT_TYPE : NO_PORT_TYPE;
}

engine::PortType ProcessingDelayPlaceholderComponentNode::getOutPortType(unsigned int index) const {
    return index == 0 ? signalPortType() : NO_PORT_TYPE;
}

void ProcessingDelayPlaceholderComponentNode::connectInport(unsigned int port, engine::Outport const* outport) {
    if (port == 0) {
        connectSignal(outport);
    } else if (port == 1) {
        // A null outport, or one that carries no events, clears the source. The node must then be
        // reconfigured, because chooseProcessFunc decides by this pointer whether processf runs.
        mLatencySource = dynamic_cast<engine::EventOutport const*>(outport);
        reconfigureAndNotifyParent();
    }
}

engine::ProcessableAndProcessFunc
ProcessingDelayPlaceholderComponentNode::chooseProcessFunc(engine::ProcessableOptions*) {
    if (mLatencySource == nullptr)
        return {};
    return engine::ProcessableAndProcessFunc::of(this, &ProcessingDelayPlaceholderComponentNode::processf);
}

// Audio thread.
void ProcessingDelayPlaceholderComponentNode::processf(engine::Context const*) {
    engine::EventBufferBase const* events = mLatencySource ? mLatencySource->getEventBuffer() : nullptr;
    if (events == nullptr || events->getCount() == 0)
        return;
    // Only the chunk's last event counts: 64 followed by 128 reports 128 alone. The cast relies on
    // the source delivering IntEvent records, as the latency port type asks.
    auto const* last = static_cast<engine::IntEvent const*>(events->getRecord(events->getCount() - 1u));
    // Negative values fail the unsigned test too.
    if (uint32_t(last->value) <= uint32_t(MAX_REPORTED_LATENCY))
        sendMessage(LATENCY_MESSAGE, engine::Arguments::createWithInt(last->value));
}

AudioProcessingDelayPlaceholderComponentNode::AudioProcessingDelayPlaceholderComponentNode(
    mvr::core::EngineObject const* component)
    : ProcessingDelayPlaceholderComponentNode(component), mProxy(&engine::NULLPORT_STEREO) {}

void AudioProcessingDelayPlaceholderComponentNode::connectSignal(engine::Outport const* outport) {
    auto const* audio = dynamic_cast<engine::AudioOutport const*>(outport);
    // The proxy falls back to the silent stereo port, so readers of outport 0 have a target even
    // when nothing suitable is connected.
    mProxy.setTarget(audio ? audio : &engine::NULLPORT_STEREO);
}

NoteProcessingDelayPlaceholderComponentNode::NoteProcessingDelayPlaceholderComponentNode(
    mvr::core::EngineObject const* component)
    : ProcessingDelayPlaceholderComponentNode(component), mProxy(engine::EventOutport::getDummyOutport()) {}

void NoteProcessingDelayPlaceholderComponentNode::connectSignal(engine::Outport const* outport) {
    auto const* events = dynamic_cast<engine::EventOutport const*>(outport);
    // Same rule as for audio: the dummy outport stands in when the source is missing or carries no
    // events.
    mProxy.setTarget(events ? events : engine::EventOutport::getDummyOutport());
}

} // namespace mvr::common_atoms
