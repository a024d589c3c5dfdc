/*
 * Chooses the node for a proxy in-port from the engine type of its port, at the time the node is
 * created.
 */
#include "src/main/model-cpp/component/ProxyInPortComponent.h"

#include "src/main/model-cpp/component/ProxyPortComponentNodes.h"
#include "src/main/model-cpp/port/NotePort.h"
#include "src/main/model-cpp/port/Port.h"

namespace mvr::core {

ProxyInPortComponent::~ProxyInPortComponent() = default;

EngineObjectNode* ProxyInPortComponent::doCreateNode() {
    Port const* port = getPort();
    engine::PortType const type = port ? port->getEnginePort() : Port::NO_ENGINE_PORT;
    if (type == 0 || type == 1)
        return new AudioProxyInPortComponentNode(this, type);
    // Both kinds share one node class, so the type is passed on: the node reports it as its
    // outport type.
    if (type == NotePort::NOTES || type == NotesProxyInPortComponentNode::NOTE_TRIGGERS)
        return new NotesProxyInPortComponentNode(this, type);
    return nullptr;
}

} // namespace mvr::core
