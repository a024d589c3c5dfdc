/*
 * Creates the event observer's node, which reads its settings from the observer passed in.
 */
#include "src/main/model-cpp/port/EventPortObserver.h"

#include "src/main/model-cpp/port/PortObserverNodes.h"

namespace mvr::core {

EventPortObserver::~EventPortObserver() = default;

EngineObjectNode* EventPortObserver::doCreateNode() {
    return new EventPortObserverNode(this);
}

} // namespace mvr::core
