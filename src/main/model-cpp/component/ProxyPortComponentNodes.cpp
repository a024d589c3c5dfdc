/*
 * Implements the forwarding shared by the in-port and out-port proxies, once for audio and once
 * for events. Connecting input 0 only changes the target of the node's own outport, and a queued
 * connection update puts it back on the silent or empty one.
 */
#include "src/main/model-cpp/component/ProxyPortComponentNodes.h"

namespace mvr::core {

AudioProxyPortComponentNode::AudioProxyPortComponentNode(EngineObject const* component, engine::PortType portType)
    : ComponentNode(component), mPortType(portType), mOutport(&engine::NULLPORT_STEREO) {}

// The address stays the same whatever the target is, so a reader that holds it follows each later
// connection.
engine::Outport* AudioProxyPortComponentNode::getOutport(unsigned int port) {
    return port == 0 ? &mOutport : nullptr;
}

void AudioProxyPortComponentNode::connectInport(unsigned int port, engine::Outport const* outport) {
    if (port != 0)
        return;
    // The cast gives null for a missing outport and for one of another kind, so both end in
    // silence and the target is never null.
    auto const* audio = dynamic_cast<engine::AudioOutport const*>(outport);
    mOutport.setTarget(audio ? audio : &engine::NULLPORT_STEREO);
}

void AudioProxyPortComponentNode::onQueueUpdateConnections() {
    mOutport.setTarget(&engine::NULLPORT_STEREO);
}

NotesProxyPortComponentNode::NotesProxyPortComponentNode(EngineObject const* component, engine::PortType portType)
    : ComponentNode(component), mPortType(portType), mOutport(engine::EventOutport::getDummyOutport()) {}

engine::Outport* NotesProxyPortComponentNode::getOutport(unsigned int port) {
    return port == 0 ? &mOutport : nullptr;
}

void NotesProxyPortComponentNode::connectInport(unsigned int port, engine::Outport const* outport) {
    if (port != 0)
        return;
    auto const* events = dynamic_cast<engine::EventOutport const*>(outport);
    mOutport.setTarget(events ? events : engine::EventOutport::getDummyOutport());
}

// Dropping the target here means an input that is not connected again forwards no events from its
// former source.
void NotesProxyPortComponentNode::onQueueUpdateConnections() {
    mOutport.setTarget(engine::EventOutport::getDummyOutport());
}

} // namespace mvr::core
