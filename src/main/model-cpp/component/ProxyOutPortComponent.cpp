/*
 * Chooses the node for a proxy out-port from the engine type of its port.
 */
#include "src/main/model-cpp/component/ProxyOutPortComponent.h"

#include "src/main/model-cpp/component/ProxyPortComponentNodes.h"
#include "src/main/model-cpp/port/NotePort.h"
#include "src/main/model-cpp/port/Port.h"

namespace mvr::core {

ProxyOutPortComponent::~ProxyOutPortComponent() = default;

EngineObjectNode* ProxyOutPortComponent::doCreateNode() {
    Port const* port = getPort();
    engine::PortType const type = port ? port->getEnginePort() : Port::NO_ENGINE_PORT;
    if (type == 0 || type == 1)
        return new AudioProxyOutPortComponentNode(this, type);
    // Note triggers get no node here, unlike at an in-port. The node's port type is left to its
    // constructor's default, NOTES.
    if (type == NotePort::NOTES)
        return new NotesProxyOutPortComponentNode(this);
    return nullptr;
}

} // namespace mvr::core
